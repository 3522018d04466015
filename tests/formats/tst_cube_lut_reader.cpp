#include "app/formats/cube_lut.h"

#include <QTest>

#include <cmath>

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

QByteArray join(const QByteArrayList& lines, const QByteArray& end = "\n") { return lines.join(end) + end; }

// The good sample with line `n` (1-based) replaced.
QByteArray withLine(int n, const QByteArray& text)
{
    QByteArrayList lines = kGood;
    lines[n - 1] = text;
    return join(lines);
}

QByteArray withInserted(int n, const QByteArray& text)
{
    QByteArrayList lines = kGood;
    lines.insert(n - 1, text);
    return join(lines);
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
};

void CubeLutReaderTest::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<CubeError>("reason");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");

    QTest::newRow("1D size line, even beside 3D data")
        << withInserted(3, "LUT_1D_SIZE 4") << CubeError::OneDimensional << "1D .cube files are not supported" << 3;
    QTest::newRow("1D size line in lower case")
        << withInserted(4, "lut_1d_size 4") << CubeError::OneDimensional << "1D .cube files are not supported" << 4;
    QTest::newRow("size 1 with three values")
        << QByteArray("LUT_3D_SIZE 1\n0 0 0\n") << CubeError::BadCount << "bad .cube: size 1, 3 values (want 3)" << 0;
    QTest::newRow("no size line: no cube")
        << withLine(3, "# no size") << CubeError::NoSizeLine << "not a .cube file (no LUT_3D_SIZE line)" << 0;
    QTest::newRow("binary junk: no cube")
        << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\xFE\x01\x80", 20) << CubeError::NoSizeLine
        << "not a .cube file (no LUT_3D_SIZE line)" << 0;
    QTest::newRow("one value short")
        << withLine(11, "1 0.5") << CubeError::BadCount << "bad .cube: size 2, 23 values (want 24)" << 0;
    QTest::newRow("one value over")
        << withLine(11, "1 0.5 0.25 1") << CubeError::BadCount << "bad .cube: size 2, 25 values (want 24)" << 0;
    QTest::newRow("a line starting with + is no data")
        << withLine(7, "+1 0.5 0") << CubeError::BadCount << "bad .cube: size 2, 21 values (want 24)" << 0;
    QTest::newRow("a first line with a byte-order mark is lost")
        << QByteArray("\xEF\xBB\xBF") + join(kGood.mid(2)) << CubeError::NoSizeLine
        << "not a .cube file (no LUT_3D_SIZE line)" << 0;
    QTest::newRow("size 257 is refused before anything is sized")
        << withLine(3, "LUT_3D_SIZE 257") << CubeError::SizeOutOfRange << "bad .cube: size 257 (want 2 to 256)" << 0;
    QTest::newRow("size 256 is in range: only its count is wrong")
        << withLine(3, "LUT_3D_SIZE 256") << CubeError::BadCount << "bad .cube: size 256, 24 values (want 50331648)"
        << 0;
    QTest::newRow("size whose cube wraps 64 bits")
        << withLine(3, "LUT_3D_SIZE 3000000000000") << CubeError::SizeOutOfRange
        << "bad .cube: size 3000000000000 (want 2 to 256)" << 0;
    QTest::newRow("negative size")
        << withLine(3, "LUT_3D_SIZE -2") << CubeError::SizeOutOfRange << "bad .cube: size -2 (want 2 to 256)" << 0;
    QTest::newRow("size is no integer")
        << withLine(3, "LUT_3D_SIZE 2.5") << CubeError::InvalidSize << "Invalid integer in LUT_3D_SIZE: 2.5" << 3;
    QTest::newRow("size past 64 bits")
        << withLine(3, "LUT_3D_SIZE 99999999999999999999") << CubeError::InvalidSize
        << "Invalid integer in LUT_3D_SIZE: 99999999999999999999" << 3;
    QTest::newRow("size line without a number")
        << withLine(3, "LUT_3D_SIZE") << CubeError::InvalidSize << "Invalid integer in LUT_3D_SIZE: LUT_3D_SIZE" << 3;
    QTest::newRow("a token that is no number")
        << withLine(6, "0 0.5x 0") << CubeError::InvalidDouble << "Invalid double: 0.5x" << 6;
    QTest::newRow("NaN is refused") << withLine(9, "1 nan 0.25") << CubeError::InvalidDouble << "Invalid double: nan" << 9;
    QTest::newRow("infinity is refused")
        << withLine(9, "1 0 inf") << CubeError::InvalidDouble << "Invalid double: inf" << 9;
    QTest::newRow("a value past the largest real")
        << withLine(4, "0 1e400 0") << CubeError::InvalidDouble << "Invalid double: 1e400" << 4;
    QTest::newRow("two signs") << withLine(4, "0 +-1 0") << CubeError::InvalidDouble << "Invalid double: +-1" << 4;
    QTest::newRow("a long token is cut short in the message")
        << withLine(5, "1 " + QByteArray(100, '7') + "x 0") << CubeError::InvalidDouble
        << QStringLiteral("Invalid double: ") + QString(40, '7') + QChar(0x2026) << 5;
    QTest::newRow("DOMAIN_MIN without a value")
        << withInserted(4, "DOMAIN_MIN") << CubeError::MissingDomainValue << "DOMAIN_MIN without a value" << 4;
    QTest::newRow("DOMAIN_MAX with a bad value")
        << withInserted(4, "DOMAIN_MAX one 1 1") << CubeError::InvalidDouble << "Invalid double: one" << 4;
    QTest::newRow("domain too wide to scale")
        << withInserted(4, "DOMAIN_MIN -1e308 -1e308 -1e308\nDOMAIN_MAX 1e308 1e308 1e308") << CubeError::BadDomain
        << "bad .cube: domain -1e+308 to 1e+308" << 0;
    QTest::newRow("domain so narrow the values overflow")
        << withInserted(4, "DOMAIN_MAX 1e-320") << CubeError::BadDomain << "bad .cube: domain 0 to 9.9998886718268301e-321"
        << 0;
}

void CubeLutReaderTest::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(CubeError, reason);
    QFETCH(QString, message);
    QFETCH(int, line);
    const auto result = CubeLut::parse(text);
    QVERIFY(!result.ok());
    QCOMPARE(result.message, message);
    QCOMPARE(result.reason, reason);
    QCOMPARE(result.line, line);
}

void CubeLutReaderTest::accepted_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("lastBlue");  // the last value read

    QTest::newRow("the good sample") << join(kGood) << 2 << "Sample" << 0.25;
    QTest::newRow("no final line end") << join(kGood).chopped(1) << 2 << "Sample" << 0.25;
    QTest::newRow("CR LF line ends") << join(kGood, "\r\n") << 2 << "Sample" << 0.25;
    QTest::newRow("keywords in lower case; the title keeps its case")
        << withLine(3, "lut_3d_size 2").replace("TITLE", "title").replace("Sample", "MiXeD") << 2 << "MiXeD"
        << 0.25;
    QTest::newRow("title with four quotes keeps the inner ones")
        << withLine(2, "TITLE \"a \"b\" c\"") << 2 << "a \"b\" c" << 0.25;
    QTest::newRow("title with one quote is empty") << withLine(2, "TITLE \"open") << 2 << "" << 0.25;
    QTest::newRow("a later title replaces an earlier one") << withInserted(3, "TITLE \"Second\"") << 2 << "Second" << 0.25;
    QTest::newRow("a later size overrides an earlier one")
        << withInserted(3, "LUT_3D_SIZE 300") << 2 << "Sample" << 0.25;
    QTest::newRow("white space around lines and tabs between values")
        << withLine(11, " \t1\t0.5   0.25 \t") << 2 << "Sample" << 0.25;
    QTest::newRow("all values on one line")
        << QByteArray("LUT_3D_SIZE 2\n") + join(kGood.mid(3), " ") << 2 << "" << 0.25;
    QTest::newRow("other keywords are ignored")
        << withInserted(4, "LUT_3D_INPUT_RANGE 0 1\nLUT_IN_VIDEO_RANGE") << 2 << "Sample" << 0.25;
    QTest::newRow("number forms: .5, 5., -.5 and +0.5 after the first")
        << withLine(11, "1 .5 +0.25") << 2 << "Sample" << 0.25;
    QTest::newRow("exponents and a value too small for a real")
        << withLine(11, "1e0 5e-1 1e-400") << 2 << "Sample" << 0.0;
    QTest::newRow("Latin-1 bytes in the title are characters")
        << withLine(2, "TITLE \"caf\xE9\"") << 2 << QString::fromLatin1("caf\xE9") << 0.25;
}

void CubeLutReaderTest::accepted()
{
    QFETCH(QByteArray, text);
    QFETCH(int, size);
    QFETCH(QString, title);
    QFETCH(double, lastBlue);
    const auto result = CubeLut::parse(text);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(result.reason, CubeError::None);
    const CubeLut& lut = *result.lut;
    QCOMPARE(lut.size(), size);
    QCOMPARE(lut.title(), title);
    QCOMPARE(lut.values().size(), std::size_t(3 * size * size * size));
    // Red changes fastest: entry (1, 0, 0) is the second line.
    QCOMPARE(lut.entry(1, 0, 0)[0], 1.0);
    QCOMPARE(lut.entry(0, 1, 0)[1], 0.5);
    QCOMPARE(lut.values().back(), lastBlue);
    QVERIFY(!std::signbit(lut.values().back()));
}

void CubeLutReaderTest::domainRescalesValues_data()
{
    QTest::addColumn<QByteArray>("domain");
    QTest::addColumn<double>("at1");     // what 1 becomes
    QTest::addColumn<double>("atHalf");  // what 0.5 becomes

    QTest::newRow("no domain lines") << QByteArray() << 1.0 << 0.5;
    QTest::newRow("0 to 2 halves every value") << QByteArray("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2") << 0.5 << 0.25;
    QTest::newRow("only the first value of a line counts")
        << QByteArray("DOMAIN_MIN 0 7 7\nDOMAIN_MAX 2 9 9") << 0.5 << 0.25;
    QTest::newRow("-1 to 1") << QByteArray("domain_min -1 -1 -1\ndomain_max 1 1 1") << 1.0 << 0.75;
    QTest::newRow("equal ends only shift") << QByteArray("DOMAIN_MIN 0.5\nDOMAIN_MAX 0.5") << 0.5 << 0.0;
}

void CubeLutReaderTest::domainRescalesValues()
{
    QFETCH(QByteArray, domain);
    QFETCH(double, at1);
    QFETCH(double, atHalf);
    const QByteArray text = domain.isEmpty() ? join(kGood) : withInserted(4, domain);
    const auto result = CubeLut::parse(text);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(result.lut->entry(1, 0, 0)[0], at1);
    QCOMPARE(result.lut->entry(0, 1, 0)[1], atHalf);
}

QTEST_GUILESS_MAIN(CubeLutReaderTest)
#include "tst_cube_lut_reader.moc"
