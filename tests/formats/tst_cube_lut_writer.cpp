/*
 * Checks what a cube table writes as text, which values it accepts, and what it returns between
 * grid points. Tables are built in memory, from the identity or from a function that a trilinear
 * blend reproduces without error, so expected results can be worked out by hand. The text tests
 * split the output into lines and compare by position; the round trip feeds that text back through
 * the parser.
 */
#include "app/formats/cube_lut.h"

#include <QTest>

#include <cmath>
#include <cstdio>
#include <limits>

using velto::lut::CubeLut;
using velto::lut::Rgb;

namespace {

// A 2³ table whose first red value is `v`, the rest the identity.
CubeLut withFirstValue(double v)
{
    // Three doubles per grid point, so 24 here, and index 0 becomes the first number of the first
    // data line. The dereference below relies on `v` being finite: fromValues gives no table for
    // NaN or infinity.
    std::vector<double> values = CubeLut::identity(2).values();
    values[0] = v;
    return *CubeLut::fromValues(2, std::move(values));
}

// f(r, g, b) is multilinear, so the trilinear blend reproduces it exactly.
Rgb multilinear(double r, double g, double b)
{
    // No coordinate appears squared, which is what makes it linear along each axis. At (0.3, 0.6,
    // 0.9) red is 0.1 + 0.15 + 0.108 = 0.358.
    return {0.1 + 0.5 * r + 0.2 * g * b, r * g * b, 0.9 - 0.3 * b + 0.2 * r * g};
}

CubeLut multilinearCube(int n)
{
    std::vector<double> values;
    // Blue is the outer loop and red the inner one, the order the table stores. With n = 5 a step
    // is 0.25, so the second triple is the colour at (0.25, 0, 0); n = 1 would divide by zero.
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Rgb c = multilinear(double(i) / (n - 1), double(j) / (n - 1), double(k) / (n - 1));
                values.insert(values.end(), c.begin(), c.end());
            }
    return *CubeLut::fromValues(n, std::move(values));
}

} // namespace

class CubeLutWriterTest : public QObject {
    Q_OBJECT
private slots:
    void identityLines();
    void titleLine();
    void rounding_data();
    void rounding();
    void fromValuesRefuses();
    void readsBackWhatItWrites();
    void sample_data();
    void sample();
};

void CubeLutWriterTest::identityLines()
{
    const QByteArray text = CubeLut::identity(2).format();
    QVERIFY(text.endsWith('\n'));
    // The final newline is cut first, or split would add an empty last element and the list would
    // not match.
    const QByteArrayList lines = text.chopped(1).split('\n');
    const QByteArrayList expected{
        "# Exported by VELTO Controller",
        "LUT_3D_SIZE 2",
        "0.000000 0.000000 0.000000",
        "1.000000 0.000000 0.000000",
        "0.000000 1.000000 0.000000",
        "1.000000 1.000000 0.000000",
        "0.000000 0.000000 1.000000",
        "1.000000 0.000000 1.000000",
        "0.000000 1.000000 1.000000",
        "1.000000 1.000000 1.000000",
    };
    QCOMPARE(lines, expected);
}

void CubeLutWriterTest::titleLine()
{
    const QByteArrayList lines = CubeLut::identity(2, QString::fromUtf8("Look \"B\" é")).format().split('\n');
    QCOMPARE(lines[1], QByteArray("TITLE \"Look \"B\" \xC3\xA9\""));  // UTF-8, not escaped
    QCOMPARE(lines[2], QByteArray("LUT_3D_SIZE 2"));
    // Comment and title, the size line, eight grid points, and the empty piece after the last
    // newline: 12.
    QCOMPARE(lines.size(), 2 + 1 + 8 + 1);
}

void CubeLutWriterTest::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");

    // Exact halves go away from zero; printf would give 0.007812.
    QTest::newRow("0.0078125 -> 0.007813") << 0.0078125 << QByteArray("0.007813");
    QTest::newRow("-0.0078125 -> -0.007813") << -0.0078125 << QByteArray("-0.007813");
    QTest::newRow("127/128 -> 0.992188") << 0.9921875 << QByteArray("0.992188");
    // This half tells the two rules apart, as half-to-even would stop at 2.507812; 0.9921875 goes
    // to 0.992188 under either.
    QTest::newRow("2 + 65/128 -> 2.507813") << 2.5078125 << QByteArray("2.507813");
    // Decimal halves are not exact in binary: the stored value decides.
    QTest::newRow("5e-7 is below the half") << 5e-7 << QByteArray("0.000000");
    QTest::newRow("1.5e-6 is above the half") << 1.5e-6 << QByteArray("0.000002");
    QTest::newRow("2.5e-6 is above the half") << 2.5e-6 << QByteArray("0.000003");
    QTest::newRow("0.1234565 is below the half") << 0.1234565 << QByteArray("0.123456");
    QTest::newRow("1/3") << 1.0 / 3 << QByteArray("0.333333");
    QTest::newRow("2/3") << 2.0 / 3 << QByteArray("0.666667");
    // A nonzero value keeps its minus even when all its digits round away; the next row shows a
    // stored zero losing it.
    QTest::newRow("a small negative keeps its sign") << -1e-7 << QByteArray("-0.000000");
    QTest::newRow("negative zero has none") << -0.0 << QByteArray("0.000000");
    QTest::newRow("1e20 in full") << 1e20 << QByteArray("100000000000000000000.000000");
    QTest::newRow("1e21 exponential") << 1e21 << QByteArray("1e+21");
    QTest::newRow("-1.5e300 exponential") << -1.5e300 << QByteArray("-1.5e+300");
    QTest::newRow("the smallest subnormal") << std::numeric_limits<double>::denorm_min() << QByteArray("0.000000");
}

void CubeLutWriterTest::rounding()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    // Without a title the comment and the size line come first, so index 2 is the first grid
    // point.
    const QByteArrayList lines = withFirstValue(value).format().split('\n');
    QCOMPARE(lines[2], text + " 0.000000 0.000000");
}

void CubeLutWriterTest::fromValuesRefuses()
{
    const std::vector<double> good = CubeLut::identity(2).values();
    QVERIFY(CubeLut::fromValues(2, good).has_value());
    // Three values are the right count for one point, so it is the size that is refused.
    QVERIFY(!CubeLut::fromValues(1, {0, 0, 0}).has_value());
    QVERIFY(!CubeLut::fromValues(257, {}).has_value());
    QVERIFY(!CubeLut::fromValues(3, good).has_value());
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        std::vector<double> values = good;
        values[5] = bad;
        QVERIFY(!CubeLut::fromValues(2, values).has_value());
    }
}

void CubeLutWriterTest::readsBackWhatItWrites()
{
    const CubeLut lut = multilinearCube(5);
    const auto back = CubeLut::parse(CubeLut::fromValues(5, lut.values(), "Round trip")->format());
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value().size(), 5);
    QCOMPARE(back.value().title(), QStringLiteral("Round trip"));
    // Six decimals put a stored value at most half a unit of the last place, 5e-7, from the
    // original.
    for (std::size_t i = 0; i < lut.values().size(); ++i)
        QVERIFY(std::fabs(back.value().values()[i] - lut.values()[i]) <= 5e-7);
}

void CubeLutWriterTest::sample_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<Rgb>("at");
    QTest::addColumn<Rgb>("expected");

    QTest::newRow("2³ inside") << 2 << Rgb{0.3, 0.6, 0.9} << multilinear(0.3, 0.6, 0.9);
    QTest::newRow("5³ inside a cell") << 5 << Rgb{0.1, 0.45, 0.8} << multilinear(0.1, 0.45, 0.8);
    QTest::newRow("5³ on a grid point") << 5 << Rgb{0.25, 0.5, 0.75} << multilinear(0.25, 0.5, 0.75);
    // The coordinate lands on the last index, 16, where no further cell follows.
    QTest::newRow("17³ at the far corner") << 17 << Rgb{1, 1, 1} << multilinear(1, 1, 1);
    QTest::newRow("outside [0, 1] is clamped") << 5 << Rgb{-2, 1.5, 0.5} << multilinear(0, 1, 0.5);
    QTest::newRow("NaN counts as 1")
        << 5 << Rgb{std::numeric_limits<double>::quiet_NaN(), 0, 0} << multilinear(1, 0, 0);
}

void CubeLutWriterTest::sample()
{
    QFETCH(int, size);
    QFETCH(Rgb, at);
    QFETCH(Rgb, expected);
    const Rgb got = multilinearCube(size).sample(at[0], at[1], at[2]);
    for (int c = 0; c < 3; ++c)
        QVERIFY2(std::fabs(got[c] - expected[c]) < 1e-12, qPrintable(QString::number(got[c], 'g', 17)));
}

QTEST_GUILESS_MAIN(CubeLutWriterTest)
#include "tst_cube_lut_writer.moc"
