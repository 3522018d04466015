// Reading a chosen file: refused by its size before a byte is read, read
// whole otherwise, with the event loop running between the pieces of a
// large one so that the window keeps answering.
#include "app/storage/chosen_file.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velto;

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

// `size` bytes that differ from piece to piece; past `written` a hole.
QString makeFile(const QTemporaryDir& dir, qint64 written, qint64 size)
{
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray bytes(qsizetype(written), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4093);
    if (f.write(bytes) != bytes.size() || (size > written && !f.resize(size)))
        return {};
    return path;
}

// The size a refusal is told of, as the text.
QString sizeAsText(qint64 size)
{
    return QString::number(size);
}

// Refuses a file that starts with "bad".
std::optional<QString> refuseBad(QByteArrayView bytes)
{
    return bytes.startsWith("bad") ? std::optional(QStringLiteral("bad content")) : std::nullopt;
}

QCoro::Task<std::optional<ChosenFileResult>> readInto(QString path, qint64 limit)
{
    co_return co_await readChosenFile(std::move(path), limit, sizeAsText);
}

// The read run to its end; QCoro::waitFor wants a value it can make empty.
ChosenFileResult readNow(const QString& path, qint64 limit)
{
    return *QCoro::waitFor(readInto(path, limit));
}

} // namespace

class ChosenFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsOrRefuses_data();
    void readsOrRefuses();
    void missingFileFails();
    void refusalTexts_data();
    void refusalTexts();
    void byteCounts_data();
    void byteCounts();
};

void ChosenFileTest::readsOrRefuses_data()
{
    QTest::addColumn<qint64>("written");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("minTurns");  // of the event loop while it read
    QTest::newRow("empty") << qint64(0) << qint64(0) << qint64(10) << true << 0;
    QTest::newRow("at the limit") << qint64(204) << qint64(204) << qint64(204) << true << 0;
    QTest::newRow("one byte past the limit") << qint64(205) << qint64(205) << qint64(204) << false << 0;
    QTest::newRow("3 MiB + 1 in four pieces") << 3 * kMiB + 1 << 3 * kMiB + 1 << 16 * kMiB << true << 3;
    QTest::newRow("3 GiB against 256 KiB: nothing read") << qint64(104) << 3 * 1024 * kMiB << 256 * qint64(1024)
                                                         << false << 0;
}

void ChosenFileTest::readsOrRefuses()
{
    QFETCH(qint64, written);
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(bool, read);
    QFETCH(int, minTurns);
    QTemporaryDir dir;
    const QString path = makeFile(dir, written, size);
    QVERIFY(!path.isEmpty());

    // Counts the turns the event loop takes while the file is read.
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start();
    const ChosenFileResult got = readNow(path, limit);
    ticker.stop();

    QCOMPARE(got.ok(), read);
    if (read) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(got.value().size(), size);
        QVERIFY(got.value() == f.readAll());
    } else {
        // Told of the size the file system reported.
        QCOMPARE(got.reason(), ChosenFileError::tooLarge);
        QCOMPARE(got.error(), QString::number(size));
    }
    QVERIFY2(turns >= minTurns, qPrintable(QString::number(turns)));
}

void ChosenFileTest::missingFileFails()
{
    QTemporaryDir dir;
    const ChosenFileResult got = readNow(dir.filePath(QStringLiteral("none")), 100);
    QVERIFY(!got.ok());
    QCOMPARE(got.reason(), ChosenFileError::unreadable);
    QVERIFY(!got.error().isEmpty());
}

void ChosenFileTest::refusalTexts_data()
{
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("refusal");  // empty: taken
    QTest::newRow("taken") << QByteArray("good") << qint64(10) << QString();
    QTest::newRow("past the limit: the caller's text") << QByteArray("good bytes") << qint64(4) << "10";
    QTest::newRow("missing: the name and the system's reason") << QByteArray() << qint64(10)
                                                               << "cannot read f.bin: No such file or directory";
    QTest::newRow("refused for its content") << QByteArray("bad bytes") << qint64(10) << "bad content";
}

void ChosenFileTest::refusalTexts()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, limit);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    }
    const ChosenFileResult got = readNow(path, limit);
    const std::optional<QString> told = chosenFileRefusal(got, path, refuseBad);
    QCOMPARE(told.has_value(), !refusal.isEmpty());
    QCOMPARE(told.value_or(QString()), refusal);
}

void ChosenFileTest::byteCounts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << qint64(1) << "1 byte";
    QTest::newRow("204") << qint64(204) << "204 bytes";
    QTest::newRow("48 KiB") << qint64(49152) << "49152 bytes (48.0 KiB)";
    QTest::newRow("16 MiB + 1") << 16 * kMiB + 1 << "16777217 bytes (16.0 MiB)";
    QTest::newRow("3 GiB") << 3 * 1024 * kMiB << "3221225472 bytes (3.0 GiB)";
}

void ChosenFileTest::byteCounts()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(byteCountText(bytes), text);
}

QTEST_MAIN(ChosenFileTest)
#include "tst_chosen_file.moc"
