// The log's entry point: rows reach the current log state only, with the
// arguments' text forms; deferred rows wait for the event loop.
#include "app/link/osc_log_records.h"

#include <QtTest>

using namespace velto;

Q_DECLARE_METATYPE(velto::OscArgs)

namespace {

class RecordingLog : public OscLogSink {
public:
    void appendOscLogEntry(const OscLogEntry& entry) override { entries << entry; }
    QList<OscLogEntry> entries;
};

} // namespace

class TestOscLogRecords : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { oscLogKey().attach(nullptr); }

    void nothingIsLoggedWithoutALog();
    void rowsCarryTheCallersValues();
    void argumentsTextForms_data();
    void argumentsTextForms();
    void detachingAnotherStateKeepsTheCurrent();
    void deferredRowsWaitForTheEventLoop();
    void statusColoursAreFixed();
};

void TestOscLogRecords::nothingIsLoggedWithoutALog()
{
    RecordingLog log;
    logOscMessage(QStringLiteral("/x"), OscArgs{1}, {}, Direction::sent, OscStatus::ok);
    QVERIFY(log.entries.isEmpty());
    oscLogKey().attach(&log);
    oscLogKey().detach(&log);
    logOscMessage(QStringLiteral("/x"), OscArgs{1}, {}, Direction::sent, OscStatus::ok);
    QVERIFY(log.entries.isEmpty());
}

void TestOscLogRecords::rowsCarryTheCallersValues()
{
    RecordingLog log;
    oscLogKey().attach(&log);
    const QDateTime before = QDateTime::currentDateTime();
    logOscMessage(QStringLiteral("/send/1/x"), OscArgs{0.5, 3}, QByteArray(1, '\0'), Direction::received,
                  OscStatus::error);
    // A value that is not a list is logged as its own text form.
    logOscMessage(QStringLiteral("/y"), OscArg(QStringLiteral("plain")), {}, Direction::sent, OscStatus::fail);
    QCOMPARE(log.entries.size(), 2);
    const OscLogEntry& row = log.entries[0];
    QCOMPARE(row.address, QStringLiteral("/send/1/x"));
    QCOMPARE(row.argsText, QStringLiteral("0.5, 3"));
    QCOMPARE(row.bytes, QByteArray(1, '\0'));
    QCOMPARE(row.direction, Direction::received);
    QCOMPARE(row.status, OscStatus::error);
    QVERIFY(row.time >= before && row.time <= QDateTime::currentDateTime());
    QCOMPARE(log.entries[1].argsText, QStringLiteral("plain"));
    QCOMPARE(log.entries[1].status, OscStatus::fail);
}

void TestOscLogRecords::argumentsTextForms_data()
{
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty list") << OscArgs{} << "";
    QTest::newRow("whole numbers") << OscArgs{3, -7, qint64(4294967295)} << "3, -7, 4294967295";
    QTest::newRow("reals always look real") << OscArgs{60.0, 0.5, -0.0, 1e21} << "60.0, 0.5, -0.0, 1e+21";
    QTest::newRow("float32 value shows as received") << OscArgs{double(0.1f)} << "0.10000000149011612";
    QTest::newRow("not finite") << OscArgs{qQNaN(), qInf(), -qInf()} << "NaN, Infinity, -Infinity";
    QTest::newRow("text and booleans") << OscArgs{QStringLiteral("a, b"), true, false} << "a, b, true, false";
    QTest::newRow("blob as byte values") << OscArgs{QByteArray("\0\x7f\xff", 3), QByteArray()} << "[0, 127, 255], []";
}

void TestOscLogRecords::argumentsTextForms()
{
    QFETCH(OscArgs, args);
    QFETCH(QString, text);
    QCOMPARE(oscArgsText(args), text);
}

void TestOscLogRecords::detachingAnotherStateKeepsTheCurrent()
{
    RecordingLog current;
    RecordingLog old;
    oscLogKey().attach(&current);
    oscLogKey().detach(&old);
    QCOMPARE(oscLogKey().currentState(), &current);
}

void TestOscLogRecords::deferredRowsWaitForTheEventLoop()
{
    RecordingLog log;
    oscLogKey().attach(&log);
    logOscMessageAfterFrame(QStringLiteral("/x"), OscArgs{true}, {}, Direction::received, OscStatus::ok);
    QVERIFY(log.entries.isEmpty());
    QTRY_COMPARE(log.entries.size(), 1);
    QCOMPARE(log.entries.first().argsText, QStringLiteral("true"));

    // A log that went away before the callback ran gets nothing.
    logOscMessageAfterFrame(QStringLiteral("/x"), OscArgs{false}, {}, Direction::received, OscStatus::ok);
    oscLogKey().detach(&log);
    QCoreApplication::processEvents();
    QCOMPARE(log.entries.size(), 1);
}

void TestOscLogRecords::statusColoursAreFixed()
{
    // ok green, error red, fail yellow, whatever the declaration order.
    const QColor ok = oscStatusColor(OscStatus::ok);
    const QColor error = oscStatusColor(OscStatus::error);
    const QColor fail = oscStatusColor(OscStatus::fail);
    QVERIFY(ok.green() > ok.red() && ok.green() > ok.blue());
    QVERIFY(error.red() > error.green() && error.red() > error.blue());
    QVERIFY(fail.red() > fail.blue() && fail.green() > fail.blue() && fail.green() > 150);
    QCOMPARE(oscStatusName(OscStatus::error), QStringLiteral("ERROR"));
    QCOMPARE(directionName(Direction::received), QStringLiteral("RECEIVED"));
}

QTEST_GUILESS_MAIN(TestOscLogRecords)
#include "tst_osc_log_records.moc"
