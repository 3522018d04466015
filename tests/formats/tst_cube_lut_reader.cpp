/*
 * Feeds short .cube texts and generated streams to CubeLut::parse and checks the values, title,
 * error text, reason and line that come back. Most cases change one line of a good sample through
 * small builders, so the expected line numbers follow from its layout. The refused and accepted
 * tables are parsed from memory and from two kinds of stream, which must agree. MadeUpFile
 * supplies the streams and counts reads and seeks, which lets the last test check how a large file
 * is read.
 */
#include "app/formats/cube_lut.h"

#include <QBuffer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>

using velto::lut::CubeError;
using velto::lut::CubeLut;

Q_DECLARE_METATYPE(CubeError)

namespace {

// A good 2³ file. Line 3 is the size line and lines 4 to 11 the data, entry
// (i, j, k) being (i, j / 2, k / 4) with red fastest.
const QByteArrayList kGood{
    "# a good sample",         // 1
    "TITLE \"Sample\"",        // 2
    "LUT_3D_SIZE 2",           // 3
    "0 0 0",                   // 4
    "1 0 0",                   // 5
    "0 0.5 0",                 // 6
    "1 0.5 0",                 // 7
    "0 0 0.25",                // 8
    "1 0 0.25",                // 9
    "0 0.5 0.25",              // 10
    "1 0.5 0.25",              // 11
};

// The line end also follows the last line, so a case without a final one has to chop it off.
QByteArray join(const QByteArrayList& lines, const QByteArray& end = "\n") { return lines.join(end) + end; }

// The good sample with line `n` (1-based) replaced.
QByteArray withLine(int n, const QByteArray& text)
{
    QByteArrayList lines = kGood;
    lines[n - 1] = text;
    return join(lines);
}

// The text becomes line n, and the old line n and those after it move down. It may hold line ends
// of its own and then takes up several lines.
QByteArray withInserted(int n, const QByteArray& text)
{
    QByteArrayList lines = kGood;
    lines.insert(n - 1, text);
    return join(lines);
}

// The good sample sized `first` at line 3, and 2 again after four entries.
QByteArray resizedMidway(const QByteArray& first)
{
    QByteArrayList lines = kGood;
    lines[2] = first;
    lines.insert(7, "LUT_3D_SIZE 2");
    return join(lines);
}

// A file made up as it is read: `head`, then `body` `repeats` times, then
// `tail`, never held whole. It hands out at most `grain` bytes a read, so
// that tokens and keywords fall across the reader's blocks, and says how
// the reader read it.
class MadeUpFile : public QIODevice {
public:
    MadeUpFile(QByteArray head, QByteArray body, qint64 repeats, QByteArray tail = {}, bool sequential = false,
               qint64 grain = 1 << 20)
        : m_head(std::move(head))
        , m_body(std::move(body))
        , m_tail(std::move(tail))
        , m_repeats(repeats)
        , m_sequential(sequential)
        , m_grain(grain)
    {
        // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so the sizes and
        // totals recorded in readData are those of the reader's requests.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return m_sequential; }
    qint64 size() const override { return m_head.size() + m_body.size() * m_repeats + m_tail.size(); }
    // The base class must move too, or its position and m_at would part. A refused seek is not
    // counted.
    bool seek(qint64 pos) override
    {
        if (m_sequential || !QIODevice::seek(pos))
            return false;
        m_at = pos;
        ++seeks;
        return true;
    }

    qint64 delivered = 0;  // bytes handed out, all reads together
    // The largest size asked for in one read, taken before the grain or the end of the file
    // shortens it.
    qint64 largestAsk = 0;
    int seeks = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        largestAsk = std::max(largestAsk, maxSize);
        // A read gives the least of what was asked, the grain and what is left, so it is 0 at the
        // end. With a grain of 3, the 11 bytes of LUT_3D_SIZE arrive in at least four pieces.
        const qint64 n = std::min({maxSize, m_grain, size() - m_at});
        for (qint64 i = 0; i < n; ++i)
            data[i] = byteAt(m_at + i);
        m_at += n;
        delivered += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Finds the byte at a position without building the file. With a head of 5 bytes and a body of
    // 4 repeated 3 times, position 14 is 9 into the bodies and gives body byte 1, while position
    // 17 gives the first byte of the tail. An empty body has no length to fall into, so the
    // remainder is not taken by zero.
    char byteAt(qint64 at) const
    {
        if (at < m_head.size())
            return m_head[at];
        at -= m_head.size();
        if (at < m_body.size() * m_repeats)
            return m_body[at % m_body.size()];
        return m_tail[at - m_body.size() * m_repeats];
    }

    QByteArray m_head, m_body, m_tail;
    qint64 m_repeats;
    bool m_sequential;
    qint64 m_grain;
    qint64 m_at = 0;
};

// The reader's result for `text` read each way it can be: from memory, and
// as a stream three bytes a read from a device that can seek and from one
// that cannot. All three must agree; the first is returned.
velto::lut::CubeParseResult parsedEveryWay(const QByteArray& text, QString* disagreement)
{
    auto result = CubeLut::parse(text);
    for (const bool sequential : {false, true}) {
        // With an empty body the head is the whole file.
        MadeUpFile file(text, {}, 0, {}, sequential, 3);
        const auto streamed = CubeLut::parse(file);
        // Values and title are compared when both parses succeeded, and the reason when both
        // failed, since each belongs to one outcome.
        const bool same = streamed.ok() == result.ok() && streamed.error() == result.error() &&
                          streamed.line() == result.line() &&
                          (result.ok() ? streamed.value().values() == result.value().values() &&
                                             streamed.value().title() == result.value().title()
                                       : streamed.reason() == result.reason());
        if (!same)
            *disagreement = QStringLiteral("%1 stream: \"%2\" at line %3")
                                .arg(sequential ? "sequential" : "seekable", streamed.error())
                                .arg(streamed.line());
    }
    return result;
}

} // namespace

class CubeLutReaderTest : public QObject {
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void accepted_data();
    void accepted();
    void domainRescalesValues_data();
    void domainRescalesValues();
    void streamHoldsOnlyTheDeclaredGrid_data();
    void streamHoldsOnlyTheDeclaredGrid();
};

void CubeLutReaderTest::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<CubeError>("reason");
    QTest::addColumn<QString>("message");
    // The 1-based line of the fault, or 0 for a verdict on the file as a whole, such as a wrong
    // count. A size out of range also gives 0, as a later size line may still replace it.
    QTest::addColumn<int>("line");

    QTest::newRow("1D size line, even beside 3D data")
        << withInserted(3, "LUT_1D_SIZE 4") << CubeError::oneDimensional << "1D .cube files are not supported" << 3;
    // This one follows a valid 3D size line, which does not save the file.
    QTest::newRow("1D size line in lower case")
        << withInserted(4, "lut_1d_size 4") << CubeError::oneDimensional << "1D .cube files are not supported" << 4;
    QTest::newRow("size 1 with three values")
        << QByteArray("LUT_3D_SIZE 1\n0 0 0\n") << CubeError::badCount << "bad .cube: size 1, 3 values (want 3)" << 0;
    QTest::newRow("no size line: no cube")
        << withLine(3, "# no size") << CubeError::noSizeLine << "not a .cube file (no LUT_3D_SIZE line)" << 0;
    // The length is given because the bytes hold zeros, at which a plain C string would end.
    QTest::newRow("binary junk: no cube")
        << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\xFE\x01\x80", 20) << CubeError::noSizeLine
        << "not a .cube file (no LUT_3D_SIZE line)" << 0;
    // Seven full lines and two values make 7 * 3 + 2 = 23.
    QTest::newRow("one value short")
        << withLine(11, "1 0.5") << CubeError::badCount << "bad .cube: size 2, 23 values (want 24)" << 0;
    QTest::newRow("one value over")
        << withLine(11, "1 0.5 0.25 1") << CubeError::badCount << "bad .cube: size 2, 25 values (want 24)" << 0;
    // The whole line is dropped, not just its first token: 24 - 3 = 21.
    QTest::newRow("a line starting with + is no data")
        << withLine(7, "+1 0.5 0") << CubeError::badCount << "bad .cube: size 2, 21 values (want 24)" << 0;
    // mid(2) drops the comment and the title, so the mark lands on the size line and no other size
    // line is left.
    QTest::newRow("a first line with a byte-order mark is lost")
        << QByteArray("\xEF\xBB\xBF") + join(kGood.mid(2)) << CubeError::noSizeLine
        << "not a .cube file (no LUT_3D_SIZE line)" << 0;
    QTest::newRow("size 257 is refused before anything is sized")
        << withLine(3, "LUT_3D_SIZE 257") << CubeError::sizeOutOfRange << "bad .cube: size 257 (want 2 to 256)" << 0;
    // 256 * 256 * 256 * 3 = 50331648.
    QTest::newRow("size 256 is in range: only its count is wrong")
        << withLine(3, "LUT_3D_SIZE 256") << CubeError::badCount << "bad .cube: size 256, 24 values (want 50331648)"
        << 0;
    // The number itself fits 64 bits, so it is read and reported, but its cube is about 2.7e37.
    // The range must be checked before the cube is worked out.
    QTest::newRow("size whose cube wraps 64 bits")
        << withLine(3, "LUT_3D_SIZE 3000000000000") << CubeError::sizeOutOfRange
        << "bad .cube: size 3000000000000 (want 2 to 256)" << 0;
    QTest::newRow("negative size")
        << withLine(3, "LUT_3D_SIZE -2") << CubeError::sizeOutOfRange << "bad .cube: size -2 (want 2 to 256)" << 0;
    QTest::newRow("size is no integer")
        << withLine(3, "LUT_3D_SIZE 2.5") << CubeError::invalidSize << "Invalid integer in LUT_3D_SIZE: 2.5" << 3;
    // Unlike the row above, this is no 64-bit integer at all, so the fault is in the token and has
    // a line.
    QTest::newRow("size past 64 bits")
        << withLine(3, "LUT_3D_SIZE 99999999999999999999") << CubeError::invalidSize
        << "Invalid integer in LUT_3D_SIZE: 99999999999999999999" << 3;
    QTest::newRow("size line without a number")
        << withLine(3, "LUT_3D_SIZE") << CubeError::invalidSize << "Invalid integer in LUT_3D_SIZE: LUT_3D_SIZE" << 3;
    QTest::newRow("a token that is no number")
        << withLine(6, "0 0.5x 0") << CubeError::invalidDouble << "Invalid double: 0.5x" << 6;
    QTest::newRow("NaN is refused") << withLine(9, "1 nan 0.25") << CubeError::invalidDouble << "Invalid double: nan" << 9;
    QTest::newRow("infinity is refused")
        << withLine(9, "1 0 inf") << CubeError::invalidDouble << "Invalid double: inf" << 9;
    QTest::newRow("a value past the largest real")
        << withLine(4, "0 1e400 0") << CubeError::invalidDouble << "Invalid double: 1e400" << 4;
    QTest::newRow("two signs") << withLine(4, "0 +-1 0") << CubeError::invalidDouble << "Invalid double: +-1" << 4;
    QTest::newRow("a long token is cut short in the message")
        << withLine(5, "1 " + QByteArray(100, '7') + "x 0") << CubeError::invalidDouble
        << QStringLiteral("Invalid double: ") + QString(40, '7') + QChar(0x2026) << 5;
    QTest::newRow("a token longer than any number is refused, not held")
        << withLine(5, "1 " + QByteArray(5000, '1') + " 0") << CubeError::invalidDouble
        << QStringLiteral("Invalid double: ") + QString(40, '1') + QChar(0x2026) << 5;
    // The digits amount to 2, a good size, yet the token is refused for its length.
    QTest::newRow("a size token longer than any number")
        << withLine(3, "LUT_3D_SIZE " + QByteArray(5000, '0') + "2") << CubeError::invalidSize
        << QStringLiteral("Invalid integer in LUT_3D_SIZE: ") + QString(40, '0') + QChar(0x2026) << 3;
    QTest::newRow("DOMAIN_MIN without a value")
        << withInserted(4, "DOMAIN_MIN") << CubeError::missingDomainValue << "DOMAIN_MIN without a value" << 4;
    QTest::newRow("DOMAIN_MAX with a bad value")
        << withInserted(4, "DOMAIN_MAX one 1 1") << CubeError::invalidDouble << "Invalid double: one" << 4;
    // The width would be 2e308, past the largest double of about 1.8e308.
    QTest::newRow("domain too wide to scale")
        << withInserted(4, "DOMAIN_MIN -1e308 -1e308 -1e308\nDOMAIN_MAX 1e308 1e308 1e308") << CubeError::badDomain
        << "bad .cube: domain -1e+308 to 1e+308" << 0;
    // The width is above zero, but 1 divided by 1e-320 is past the largest double.
    QTest::newRow("domain so narrow the values overflow")
        << withInserted(4, "DOMAIN_MAX 1e-320") << CubeError::badDomain << "bad .cube: domain 0 to 9.9998886718268301e-321"
        << 0;
}

void CubeLutReaderTest::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(CubeError, reason);
    QFETCH(QString, message);
    QFETCH(int, line);
    QString disagreement;
    const auto result = parsedEveryWay(text, &disagreement);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), message);
    QCOMPARE(result.reason(), reason);
    QCOMPARE(result.line(), line);
}

void CubeLutReaderTest::accepted_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("lastBlue");  // the last value read

    QTest::newRow("the good sample") << join(kGood) << 2 << "Sample" << 0.25;
    // The last token ends with the file and must still be counted.
    QTest::newRow("no final line end") << join(kGood).chopped(1) << 2 << "Sample" << 0.25;
    QTest::newRow("CR LF line ends") << join(kGood, "\r\n") << 2 << "Sample" << 0.25;
    // The replacements are case-sensitive, so the "sample" in the comment line stays as it is.
    QTest::newRow("keywords in lower case; the title keeps its case")
        << withLine(3, "lut_3d_size 2").replace("TITLE", "title").replace("Sample", "MiXeD") << 2 << "MiXeD"
        << 0.25;
    QTest::newRow("title with four quotes keeps the inner ones")
        << withLine(2, "TITLE \"a \"b\" c\"") << 2 << "a \"b\" c" << 0.25;
    QTest::newRow("title with one quote is empty") << withLine(2, "TITLE \"open") << 2 << "" << 0.25;
    QTest::newRow("a later title replaces an earlier one") << withInserted(3, "TITLE \"Second\"") << 2 << "Second" << 0.25;
    // 300 is out of range, but the sample's own size line comes after it and is the one that
    // counts.
    QTest::newRow("a later size overrides an earlier one")
        << withInserted(3, "LUT_3D_SIZE 300") << 2 << "Sample" << 0.25;
    QTest::newRow("white space around lines and tabs between values")
        << withLine(11, " \t1\t0.5   0.25 \t") << 2 << "Sample" << 0.25;
    QTest::newRow("all values on one line")
        << QByteArray("LUT_3D_SIZE 2\n") + join(kGood.mid(3), " ") << 2 << "" << 0.25;
    // The first keyword begins like the size keyword, and its numbers must not be counted as data.
    QTest::newRow("other keywords are ignored")
        << withInserted(4, "LUT_3D_INPUT_RANGE 0 1\nLUT_IN_VIDEO_RANGE") << 2 << "Sample" << 0.25;
    QTest::newRow("number forms: .5, 5., -.5 and +0.5 after the first")
        << withLine(11, "1 .5 +0.25") << 2 << "Sample" << 0.25;
    // A value too small for a double becomes 0, where one too large is refused.
    QTest::newRow("exponents and a value too small for a real")
        << withLine(11, "1e0 5e-1 1e-400") << 2 << "Sample" << 0.0;
    QTest::newRow("a size line after the data it sizes")
        << join(kGood.mid(3)) + "LUT_3D_SIZE 2\n" << 2 << "" << 0.25;
    QTest::newRow("a size line that grows the grid after some data")
        << resizedMidway("LUT_3D_SIZE 1") << 2 << "Sample" << 0.25;
    QTest::newRow("a size line that shrinks the grid after some data")
        << resizedMidway("LUT_3D_SIZE 9") << 2 << "Sample" << 0.25;
    // The byte E9 on its own is not valid UTF-8, so decoding the title as UTF-8 would lose it.
    QTest::newRow("Latin-1 bytes in the title are characters")
        << withLine(2, "TITLE \"caf\xE9\"") << 2 << QString::fromLatin1("caf\xE9") << 0.25;
}

void CubeLutReaderTest::accepted()
{
    QFETCH(QByteArray, text);
    QFETCH(int, size);
    QFETCH(QString, title);
    QFETCH(double, lastBlue);
    QString disagreement;
    const auto result = parsedEveryWay(text, &disagreement);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    QVERIFY2(result.ok(), qPrintable(result.error()));
    const CubeLut& lut = result.value();
    QCOMPARE(lut.size(), size);
    QCOMPARE(lut.title(), title);
    QCOMPARE(lut.values().size(), std::size_t(3 * size * size * size));
    // Red changes fastest: entry (1, 0, 0) is the second line.
    QCOMPARE(lut.entry(1, 0, 0)[0], 1.0);
    QCOMPARE(lut.entry(0, 1, 0)[1], 0.5);
    QCOMPARE(lut.values().back(), lastBlue);
    // Zero and minus zero compare equal above, so the sign needs its own check.
    QVERIFY(!std::signbit(lut.values().back()));
}

void CubeLutReaderTest::domainRescalesValues_data()
{
    // A value v becomes (v - min) / (max - min); with -1 to 1, 0.5 gives 1.5 / 2 = 0.75.
    QTest::addColumn<QByteArray>("domain");
    QTest::addColumn<double>("at1");     // what 1 becomes
    QTest::addColumn<double>("atHalf");  // what 0.5 becomes

    QTest::newRow("no domain lines") << QByteArray() << 1.0 << 0.5;
    QTest::newRow("0 to 2 halves every value") << QByteArray("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2") << 0.5 << 0.25;
    // Were the second numbers used for green, 0.5 would become (0.5 - 7) / 2 = -3.25.
    QTest::newRow("only the first value of a line counts")
        << QByteArray("DOMAIN_MIN 0 7 7\nDOMAIN_MAX 2 9 9") << 0.5 << 0.25;
    QTest::newRow("-1 to 1") << QByteArray("domain_min -1 -1 -1\ndomain_max 1 1 1") << 1.0 << 0.75;
    // The width is zero and cannot divide, so the minimum is subtracted and nothing more: 1 gives
    // 0.5.
    QTest::newRow("equal ends only shift") << QByteArray("DOMAIN_MIN 0.5\nDOMAIN_MAX 0.5") << 0.5 << 0.0;
}

void CubeLutReaderTest::domainRescalesValues()
{
    QFETCH(QByteArray, domain);
    QFETCH(double, at1);
    QFETCH(double, atHalf);
    // The domain lines go in after the size line and before the data.
    const QByteArray text = domain.isEmpty() ? join(kGood) : withInserted(4, domain);
    const auto result = CubeLut::parse(text);
    QVERIFY2(result.ok(), qPrintable(result.error()));
    QCOMPARE(result.value().entry(1, 0, 0)[0], at1);
    QCOMPARE(result.value().entry(0, 1, 0)[1], atHalf);
}

// The file is read once, a block at a time, whatever its length; what it
// holds beyond the declared grid is counted for the message.
void CubeLutReaderTest::streamHoldsOnlyTheDeclaredGrid_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("repeats");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<int>("reads");        // times the file is read through

    // Three values a line make 23.4 million, against 17 * 17 * 17 * 3 = 14739 wanted.
    QTest::newRow("size 17, then 23.4 M values")
        << QByteArray("TITLE \"big\"\nLUT_3D_SIZE 17\n") << QByteArray("0 1 0\n") << qint64(7'800'000) << QByteArray()
        << "bad .cube: size 17, 23400000 values (want 14739)" << 1;
    QTest::newRow("size 2, then every value on one 9 MB line")
        << QByteArray("LUT_3D_SIZE 2\n") << QByteArray("0.5 ") << qint64(2'250'000) << QByteArray("\n")
        << "bad .cube: size 2, 2250000 values (want 24)" << 1;
    QTest::newRow("a 9 MB title line")
        << QByteArray("TITLE \"") << QByteArray("title ") << qint64(1'500'000)
        << QByteArray("\"\nLUT_3D_SIZE 2\n") + join(kGood.mid(3)) << QString() << 1;
    // The size is not known until the data has gone by, so the reader goes back to the start for a
    // second pass.
    QTest::newRow("a 33 grid whose size line comes last")
        << QByteArray() << QByteArray("0.25 0.5 1\n") << qint64(33 * 33 * 33) << QByteArray("LUT_3D_SIZE 33\n")
        << QString() << 2;
}

void CubeLutReaderTest::streamHoldsOnlyTheDeclaredGrid()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(qint64, repeats);
    QFETCH(QByteArray, tail);
    QFETCH(QString, message);
    QFETCH(int, reads);
    // The default grain equals the largest request allowed below, so it does not shorten a
    // permitted read.
    MadeUpFile file(head, body, repeats, tail);
    const auto result = CubeLut::parse(file);
    QCOMPARE(result.error(), message);
    QCOMPARE(result.ok(), message.isEmpty());
    // The file is read to its end even when the grid was full long before, which is how the
    // message can give the full count. Stopping early or reading again would both show here.
    QCOMPARE(file.delivered, file.size() * reads);
    QCOMPARE(file.seeks, reads - 1);
    // A block at a time, never the file.
    QVERIFY2(file.largestAsk <= 1 << 20, qPrintable(QString::number(file.largestAsk)));
    // The two-pass row is the one with a 33 grid, and each of its entries ends in 1.
    if (result.ok() && reads == 2) {
        QCOMPARE(result.value().size(), 33);
        QCOMPARE(result.value().values().back(), 1.0);
    }
    // A title is cut at 64 Ki characters rather than held whole.
    if (result.ok() && reads == 1)
        QCOMPARE(result.value().title().size(), 64 * 1024);
}

QTEST_GUILESS_MAIN(CubeLutReaderTest)
#include "tst_cube_lut_reader.moc"
