/*
 * Tests the colour cube and the three steps it is composed from: picture knobs, one-dimensional
 * curves and zone grading. Each step is first checked alone against fixed numbers. The composed
 * cube is then checked for exact identity at neutral settings, for the order of the steps and for
 * the limits within which knobs count as neutral. Data slots feed the test slot of the same name.
 */
#include "app/color/color_cube.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace velto::lut;

// Lets these types travel through QTest's data columns, which store values as QVariant.
Q_DECLARE_METATYPE(PictureKnobs)
Q_DECLARE_METATYPE(GradeZones)

namespace {

using Points = std::vector<std::pair<double, double>>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Sets only the level and blend; the other fields keep their defaults.
GradeZone zone(double level, double blend = 0.1)
{
    GradeZone z;
    z.level = level;
    z.blend = blend;
    return z;
}

QString show(const Rgb& c)
{
    // 17 significant digits identify a double exactly, so a failure message can be compared with
    // the expected numbers.
    return QStringLiteral("(%1, %2, %3)").arg(c[0], 0, 'g', 17).arg(c[1], 0, 'g', 17).arg(c[2], 0, 'g', 17);
}

bool near(const Rgb& a, const Rgb& b, double tolerance = 1e-12)
{
    for (int c = 0; c < 3; ++c)
        if (!(std::fabs(a[c] - b[c]) <= tolerance))
            return false;
    return true;
}

} // namespace

class ColorCubeTest : public QObject {
    Q_OBJECT
private slots:
    void lut1d_data();
    void lut1d();
    void pictureKnobs_data();
    void pictureKnobs();
    void gradeEval_data();
    void gradeEval();
    void neutralPageIsExactlyTheIdentity_data();
    void neutralPageIsExactlyTheIdentity();
    void stepsRunInOrderOnTheirOwnChannels();
    void nearlyNeutralKnobsAreSkipped_data();
    void nearlyNeutralKnobsAreSkipped();
};

void ColorCubeTest::lut1d_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");

    QTest::newRow("no points: identity") << Points{} << 0.37 << 0.37;
    // The point with negative x is dropped, and the single one left does not make a curve.
    QTest::newRow("one usable point: identity") << Points{{0.5, 0.9}, {-0.1, 0.2}} << 0.37 << 0.37;
    QTest::newRow("negative y left out: identity") << Points{{0, 0.5}, {1, -0.5}} << 0.25 << 0.25;
    // One bad coordinate rules out the whole point, which leaves only (0.5, 0.8).
    QTest::newRow("NaN and infinity left out: identity")
        << Points{{kNaN, 0}, {0.2, kInf}, {0.5, 0.8}} << 0.25 << 0.25;
    // Sorted, the line falls from 1 to 0, so 0.25 gives 0.75.
    QTest::newRow("unsorted points are sorted") << Points{{1, 0}, {0, 1}} << 0.25 << 0.75;
    // A straight line from (0.25, 0.1) to (0.75, 0.9) would give 0.66. The 0.6852 is the cubic
    // Hermite value with slope 1 at both points, the mean of the neighbouring slopes 0.4 and 1.6.
    QTest::newRow("s-curve at 0.6") << Points{{0, 0}, {0.25, 0.1}, {0.75, 0.9}, {1, 1}} << 0.6 << 0.6852;
    // A straight line would already reach 1.24 at 0.9, so the result itself has to be limited to
    // 1.
    QTest::newRow("clamped above 1") << Points{{0, -0.0}, {0.5, 0.2}, {1, 1.5}} << 0.9 << 1.0;
    // Outside the points the curve stays flat and is not extrapolated.
    QTest::newRow("end value left of the first") << Points{{0.2, 0.3}, {1, 1}} << 0.1 << 0.3;
    // Equal x: a gap of 1e-6, so the second point of the pair wins just right of it.
    QTest::newRow("equal x: on the step, the first") << Points{{0, 0}, {0.5, 0.2}, {0.5, 0.8}, {1, 1}} << 0.5 << 0.2;
    QTest::newRow("equal x: just right, the second")
        << Points{{0, 0}, {0.5, 0.2}, {0.5, 0.8}, {1, 1}} << 0.5 + 1e-9 << 0.8;
    // The pair of the cases above swapped: the sort must not reorder points of equal x, or this
    // would give 0.2.
    QTest::newRow("equal x keep their order") << Points{{0, 0}, {0.5, 0.8}, {0.5, 0.2}, {1, 1}} << 0.5 << 0.8;
    // A rise of 1e308 across a gap of 1e-6 overflows a double when taken as a slope; the result
    // must still come out as a number, limited to 1.
    QTest::newRow("huge values across a zero gap stay finite")
        << Points{{0, 0}, {0.5, 0}, {0.5, 1e308}, {1, 0}} << 0.75 << 1.0;
}

void ColorCubeTest::lut1d()
{
    QFETCH(Points, points);
    QFETCH(double, x);
    QFETCH(double, expected);
    const double got = Lut1D::fromPoints(points).eval(x);
    QVERIFY2(std::fabs(got - expected) < 1e-6, qPrintable(QString::number(got, 'g', 17)));

    // The device's flat form gives the same curve, an odd last value ignored.
    std::vector<double> flat;
    for (const auto& [px, py] : points)
        flat.insert(flat.end(), {px, py});
    flat.push_back(0.123);
    QCOMPARE(Lut1D::fromFlatList(flat).eval(x), got);
}

void ColorCubeTest::pictureKnobs_data()
{
    // The four knob values are brightness, contrast, saturation and hue in degrees, with 0.5, 0.5,
    // 0.5 and 0 at rest.
    QTest::addColumn<PictureKnobs>("knobs");
    QTest::addColumn<Rgb>("in");
    QTest::addColumn<Rgb>("expected");

    // Worked through independently of this code.
    QTest::newRow("at rest is close to, not exactly, the identity")
        << PictureKnobs{} << Rgb{0.8, 0.4, 0.2} << Rgb{0.7949637642257498, 0.3979031530466768, 0.19666675365495911};
    QTest::newRow("warm, red clamped") << PictureKnobs{0.6, 0.55, 0.7, 30} << Rgb{0.8, 0.4, 0.2}
                                       << Rgb{1, 0.44678538839768644, 0.2886482406724055};
    // The three channels agree up to rounding in the last digits.
    QTest::newRow("saturation 0 gives grey") << PictureKnobs{0.5, 0.5, 0, 0} << Rgb{0.8, 0.4, 0.2}
                                             << Rgb{0.4677889709472656, 0.4677889709472657, 0.4677889709472656};
    QTest::newRow("hue -90") << PictureKnobs{0.5, 0.6, 0.5, -90} << Rgb{0.3, 0.5, 0.7}
                             << Rgb{0.511540595130979, 0.5481390734927697, 0.8606922680033746};
    QTest::newRow("contrast 0 leaves only the chroma")
        << PictureKnobs{0.5, 0, 0.5, 0} << Rgb{0.8, 0.4, 0.2} << Rgb{0.32717479327848414, 0, 0};
    // The broken knob drives each channel to the upper limit instead of passing NaN on.
    QTest::newRow("NaN knob gives no NaN") << PictureKnobs{kNaN, 0.5, 0.5, 0} << Rgb{0.8, 0.4, 0.2} << Rgb{1, 1, 1};
}

void ColorCubeTest::pictureKnobs()
{
    QFETCH(PictureKnobs, knobs);
    QFETCH(Rgb, in);
    QFETCH(Rgb, expected);
    const Rgb got = knobs.apply(in[0], in[1], in[2]);
    QVERIFY2(near(got, expected), qPrintable(show(got)));
}

void ColorCubeTest::gradeEval_data()
{
    QTest::addColumn<GradeZones>("zones");
    QTest::addColumn<Rgb>("in");
    QTest::addColumn<Rgb>("expected");

    GradeZones lift = defaultGradeZones();
    // Zone 0 is the shadows. Its lift adds 0.1 to black and to 0.2, and fades out before white.
    lift[0].lift = 0.1;
    QTest::newRow("shadow lift raises black") << lift << Rgb{0, 0, 0} << Rgb{0.1, 0.1, 0.1};
    QTest::newRow("shadow lift raises a dark grey") << lift << Rgb{0.2, 0.2, 0.2} << Rgb{0.3, 0.3, 0.3};
    QTest::newRow("shadow lift leaves white") << lift << Rgb{1, 1, 1} << Rgb{1, 1, 1};

    // Upper levels 0.3, 0.7 and 1.0 split the range into three zones, each given different
    // settings so that a mix-up between them shows.
    GradeZones mixed{zone(0.3, 0.2), zone(0.7, 0.2), zone(1.0)};
    mixed[0].shiftX = 0.2;
    mixed[0].contrast = 0.7;
    mixed[1].shiftY = -0.3;
    mixed[1].saturation = 0.8;
    mixed[2] = {0.1, 0.1, 0.05, 0.4, 0.2, 1.0, 0.1};
    QTest::newRow("mixed zones, shadows") << mixed << Rgb{0.1, 0.2, 0.3} << Rgb{0.18, 0.11, 0.32};
    QTest::newRow("mixed zones, midtones") << mixed << Rgb{0.5, 0.45, 0.4} << Rgb{0.545, 0.585, 0.145};
    QTest::newRow("mixed zones, highlights") << mixed << Rgb{0.9, 0.8, 0.85} << Rgb{0.91, 0.846, 0.894};
    QTest::newRow("mixed zones, across a blend")
        << mixed << Rgb{0.3, 0.25, 0.6} << Rgb{0.3799021838921881, 0.2002914419214259, 0.6745670852514885};

    // Blend 0 leaves no width to mix over. With only the highlights changed, 0.8 lies 0.05 above
    // the step at 0.75 and comes out 0.1 above it, while 0.2 must not move.
    GradeZones hard{zone(0.25, 0), zone(0.75, 0), zone(1.0)};
    hard[2].contrast = 1;
    QTest::newRow("no blend: a hard step, highlights only above") << hard << Rgb{0.8, 0.8, 0.8} << Rgb{0.85, 0.85, 0.85};
    QTest::newRow("no blend: below, untouched") << hard << Rgb{0.2, 0.2, 0.2} << Rgb{0.2, 0.2, 0.2};
}

void ColorCubeTest::gradeEval()
{
    QFETCH(GradeZones, zones);
    QFETCH(Rgb, in);
    QFETCH(Rgb, expected);
    // Qualified, because inside this class the plain name finds the test slot.
    const Rgb got = velto::lut::gradeEval(zones, in[0], in[1], in[2]);
    QVERIFY2(near(got, expected), qPrintable(show(got)));
}

void ColorCubeTest::neutralPageIsExactlyTheIdentity_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("33³ for export") << 33;
    QTest::newRow("17³ as the device holds it") << 17;
}

void ColorCubeTest::neutralPageIsExactlyTheIdentity()
{
    QFETCH(int, size);
    ColorPageValues page;
    page.red = {0, 0, 1, 1};  // an explicit identity curve; green and blue have none
    const CubeLut cube = composeColorCube(page, "neutral", size);
    QCOMPARE(cube.size(), size);
    QCOMPARE(cube.title(), QStringLiteral("neutral"));
    // Compared exactly, without tolerance. The knobs at rest turn 0.8 into about 0.795, as the
    // knob test shows, so this holds only if composing skips neutral steps.
    QVERIFY(cube.values() == CubeLut::identity(size).values());
    // 33 × 33 × 33 entries with three channels each: 35937 × 3 = 107811.
    if (size == 33)
        QCOMPARE(cube.values().size(), std::size_t(107811));
}

void ColorCubeTest::stepsRunInOrderOnTheirOwnChannels()
{
    // Blue through a constant 0.2, red and green untouched: the curve
    // arguments are blue, green, red.
    const CubeLut blueOnly = composeColorCube(defaultGradeZones(), PictureKnobs{}, Lut1D::fromPoints(Points{{0, 0.2}, {1, 0.2}}),
                                              Lut1D::identity(), Lut1D::identity(), {}, 5);
    // At size 5 an index stands for a quarter, so entry (4, 2, 4) is the input (1, 0.5, 1). Only
    // its blue changes, to 0.2; swapped curve arguments would change red instead.
    QVERIFY2(near(blueOnly.entry(4, 2, 4), Rgb{1, 0.5, 0.2}), qPrintable(show(blueOnly.entry(4, 2, 4))));

    // Knobs first, then the curves, then the grade: a curve that halves red
    // sees the knobs' output, and the grade's lift lands after the curve.
    PictureKnobs knobs{0.6, 0.55, 0.7, 30};
    GradeZones zones = defaultGradeZones();
    zones[0].lift = 0.05;
    const Lut1D half = Lut1D::fromPoints(Points{{0, 0}, {1, 0.5}});
    const CubeLut cube = composeColorCube(zones, knobs, Lut1D::identity(), Lut1D::identity(), half, {}, 5);
    // Entry (3, 2, 1) is the input (0.75, 0.5, 0.25). The expected value is built by hand from the
    // single steps, in the order the cube must use.
    const Rgb k = knobs.apply(0.75, 0.5, 0.25);
    const Rgb want = velto::lut::gradeEval(zones, half.eval(k[0]), k[1], k[2]);
    QVERIFY2(near(cube.entry(3, 2, 1), want), qPrintable(show(cube.entry(3, 2, 1))));
}

void ColorCubeTest::nearlyNeutralKnobsAreSkipped_data()
{
    QTest::addColumn<PictureKnobs>("knobs");
    QTest::addColumn<bool>("identity");
    // Together these rows place the limit between 9e-5, the brightness offset still ignored, and
    // 2e-4, the hue already applied.
    QTest::newRow("hue 5e-5 counts as rest") << PictureKnobs{0.5, 0.5, 0.5, 5e-5} << true;
    QTest::newRow("brightness 0.50009 counts as rest") << PictureKnobs{0.50009, 0.5, 0.5, 0} << true;
    QTest::newRow("hue 2e-4 is applied") << PictureKnobs{0.5, 0.5, 0.5, 2e-4} << false;
    // What the export uses for a knob that gave no numeric reply.
    QTest::newRow("hue 0.5 is applied") << PictureKnobs{0.5, 0.5, 0.5, 0.5} << false;
}

void ColorCubeTest::nearlyNeutralKnobsAreSkipped()
{
    QFETCH(PictureKnobs, knobs);
    QFETCH(bool, identity);
    ColorPageValues page;
    page.knobs = knobs;
    // Curves and zones keep their defaults, so a difference from the identity can only come from
    // the knobs.
    const bool same = composeColorCube(page, {}, 9).values() == CubeLut::identity(9).values();
    QCOMPARE(same, identity);
}

// Only values are computed here, so the test runs without a GUI application or display.
QTEST_GUILESS_MAIN(ColorCubeTest)
#include "tst_color_cube.moc"
