// OKLCH conversions, the in-gamut chroma search, the picker's mapping
// between colours and wheel positions, and the wheel image with its cache.
// Reference values come from an independent computation of the published
// Oklab transforms.
#include "app/color/oklch.h"
#include "app/color/oklch_color_picker.h"
#include "app/color/oklch_wheel_image.h"

#include <QTest>

#include <cmath>

using namespace velto;

namespace {

// Reference numbers are compared within absolute, inclusive tolerances, and a NaN fails such a
// comparison. Qt Test calls a slot's _data partner first, then runs the slot once per row and
// hands the values over by column name. The conversions are tested on their own, the picker's
// mapping in either direction and then there and back, and the image's pixels are recomputed one
// at a time with those same conversions. The image caches are shared by the whole process, so the
// tests that use them clear them before asking for an image.
bool near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// The picker's wheel position of a colour, mapped back to a colour.
QColor roundTrip(const QColor& c)
{
    // The lightness travels in arcValue, hue and chroma in x and y, so all three have to be handed
    // on. Both functions are static and no widget is built.
    const OklchWheelPosition at = OklchColorPicker::colorToWheelPos(c);
    return OklchColorPicker::wheelPosToColor(at.x, at.y, at.arcValue);
}

// Largest difference over red, green and blue; alpha is left out. (250, 250, 245) against (249,
// 252, 245) gives 2.
int channelDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

class TestOklch : public QObject {
    Q_OBJECT
private slots:
    void srgbToOklchReference_data();
    void srgbToOklchReference();
    void maxChroma_data();
    void maxChroma();
    void maxChromaIsTheGamutEdge();
    void wheelPositionToColour_data();
    void wheelPositionToColour();
    void colourToWheelPosition_data();
    void colourToWheelPosition();
    void roundTripStaysWithinTwoSteps_data();
    void roundTripStaysWithinTwoSteps();
    void wheelImagePixels();
    void imageCache_data();
    void imageCache();
    void imageCachesAreSeparate();
};

void TestOklch::srgbToOklchReference_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("C");
    QTest::addColumn<double>("h");
    QTest::newRow("red") << QColor(255, 0, 0) << 0.6279553606 << 0.2576833077 << 29.2338851923;
    QTest::newRow("green") << QColor(0, 255, 0) << 0.8664396115 << 0.2948272403 << 142.4953388878;
    QTest::newRow("blue") << QColor(0, 0, 255) << 0.4520137184 << 0.3132143717 << 264.0520206381;
}

void TestOklch::srgbToOklchReference()
{
    // Name and type must match a column added by the _data slot; a mismatch is a fatal error in Qt
    // Test.
    QFETCH(QColor, colour);
    QFETCH(double, L);
    QFETCH(double, C);
    QFETCH(double, h);
    const Oklch o = srgbToOklch(colour.red(), colour.green(), colour.blue());
    QVERIFY2(near(o.L, L, 1e-8), qPrintable(QString::number(o.L, 'g', 12)));
    QVERIFY2(near(o.C, C, 1e-8), qPrintable(QString::number(o.C, 'g', 12)));
    // The hue is in degrees and runs up to 360, while L and C stay below 1 in these rows, hence
    // the wider tolerance.
    QVERIFY2(near(o.h, h, 1e-6), qPrintable(QString::number(o.h, 'g', 12)));
    // And back to the same bytes.
    const Srgb255 back = oklchToSrgb255(o.L, o.C, o.h);
    // Equality is exact here, unlike in the picker's round trip: the chroma goes back as measured
    // and is not limited by the gamut search.
    QCOMPARE(QColor(back[0], back[1], back[2]), colour);
}

void TestOklch::maxChroma_data()
{
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("expected");
    QTest::newRow("L 0.5, h 0") << 0.5 << 0.0 << 0.2041735649;
    QTest::newRow("L 0.5, h 90") << 0.5 << 90.0 << 0.1033406258;
    // The limit depends strongly on the hue: at L 0.5 it is 0.103 at 90 degrees and 0.281 here.
    QTest::newRow("L 0.5, h 264") << 0.5 << 264.0 << 0.2812323570;
    QTest::newRow("L 0.7, h 142.5") << 0.7 << 142.5 << 0.2389078140;
    // An exact gamut leaves white no chroma at all. A slack of 0.001 per linear channel lets the
    // search settle at 0.00017, some 359 steps of 0.5 / 2^20.
    QTest::newRow("L 1, h 0: almost none") << 1.0 << 0.0 << 0.0001711845;
}

void TestOklch::maxChroma()
{
    QFETCH(double, L);
    QFETCH(double, h);
    QFETCH(double, expected);
    const double c = maxChromaForLH(L, h);
    // The tolerance of 1e-9 is far below the search's step of about 4.8e-7, so a change to the
    // number of halvings or to the slack can land on another value and fail.
    QVERIFY2(near(c, expected, 1e-9), qPrintable(QString::number(c, 'g', 12)));
    QVERIFY(c <= 0.5);
}

void TestOklch::maxChromaIsTheGamutEdge()
{
    // Twenty halvings of 0.5: the result is inside, one step more is not.
    const double step = 0.5 / (1 << 20);
    for (double h = 0; h < 360; h += 15) {
        const double c = maxChromaForLH(0.6, h);
        // The gamut rule on linear channels, with a slack of 0.001 at both ends. It has to be the
        // slack the search uses: a tighter one here would reject results that the search accepts.
        auto inside = [](const LinearRgb& rgb) {
            return std::all_of(rgb.begin(), rgb.end(), [](double v) { return v >= -0.001 && v <= 1.001; });
        };
        QVERIFY2(inside(oklchToLinearRgb(0.6, c, h)), qPrintable(QString::number(h)));
        // The search last saw a chroma outside the gamut one step above c, so two steps lie past
        // the edge by a margin that rounding cannot undo.
        QVERIFY2(!inside(oklchToLinearRgb(0.6, c + 2 * step, h)), qPrintable(QString::number(h)));
    }
}

void TestOklch::wheelPositionToColour_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<double>("lightness");
    QTest::addColumn<QColor>("expected");
    // Chroma is zero at the centre, so the hue has no say and the three channels agree.
    QTest::newRow("centre at L 0.5 is grey 99") << QPointF(0, 0) << 0.5 << QColor(99, 99, 99);
    QTest::newRow("right rim, L 0.6: hue 0") << QPointF(1, 0) << 0.6 << QColor(231, 0, 122);
    // y runs downwards as on the screen while the hue turns anticlockwise from the right, so the
    // top is y = -1 and atan2(1, 0) gives 90 degrees.
    QTest::newRow("top rim, L 0.7: hue 90") << QPointF(0, -1) << 0.7 << QColor(193, 153, 0);
    QTest::newRow("left rim, L 0.5: hue 180") << QPointF(-1, 0) << 0.5 << QColor(0, 116, 101);
    QTest::newRow("bottom rim, L 0.4: hue 270") << QPointF(0, 1) << 0.4 << QColor(37, 0, 210);
    QTest::newRow("half way right, L 0.6") << QPointF(0.5, 0) << 0.6 << QColor(186, 94, 125);
    // Distance 2 is cut to 1 and the direction kept, so the result equals the right rim's.
    QTest::newRow("beyond the rim counts as on it") << QPointF(2, 0) << 0.6 << QColor(231, 0, 122);
    // Distance hypot(0.3, 0.4) = 0.5, thus half the largest chroma; hue atan2(0.4, 0.3), about 53
    // degrees.
    QTest::newRow("upper right, L 0.8") << QPointF(0.3, -0.4) << 0.8 << QColor(224, 179, 151);
}

void TestOklch::wheelPositionToColour()
{
    QFETCH(QPointF, position);
    QFETCH(double, lightness);
    QFETCH(QColor, expected);
    // QColor's equality also takes in the colour model and alpha, so the result has to be an
    // opaque RGB colour.
    QCOMPARE(OklchColorPicker::wheelPosToColor(position.x(), position.y(), lightness), expected);
}

void TestOklch::colourToWheelPosition_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<double>("arcValue");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("black: centre, arc 0") << QColor(0, 0, 0) << QPointF(0, 0) << 0.0 << 1e-12;
    // Position is chroma over the largest chroma, which is about 0.00017 at white. A rounding
    // residue of 1e-8 in the chroma already becomes 6e-5 of the radius, so this row needs a wide
    // tolerance.
    QTest::newRow("white: centre, arc 1") << QColor(255, 255, 255) << QPointF(0, 0) << 1.0 << 1e-3;
    QTest::newRow("grey: centre") << QColor(128, 128, 128) << QPointF(0, 0) << 0.5998708017 << 1e-6;
    // sRGB red lies beyond the bisection's tolerance-free edge: on the rim.
    QTest::newRow("red: on the rim at 29.2 degrees")
        << QColor(255, 0, 0) << QPointF(std::cos(29.2338851923 * M_PI / 180), -std::sin(29.2338851923 * M_PI / 180))
        << 0.6279553606 << 1e-3;
}

void TestOklch::colourToWheelPosition()
{
    QFETCH(QColor, colour);
    QFETCH(QPointF, position);
    QFETCH(double, arcValue);
    QFETCH(double, tolerance);
    const OklchWheelPosition at = OklchColorPicker::colorToWheelPos(colour);
    QVERIFY2(near(at.x, position.x(), tolerance) && near(at.y, position.y(), tolerance),
             qPrintable(QString("(%1, %2)").arg(at.x).arg(at.y)));
    QVERIFY(near(at.arcValue, arcValue, 1e-6));
    // The comparison above would let 1.0000005 pass. The arc ends at 1, so a lightness computed a
    // hair above it for white has to be cut.
    QVERIFY(at.arcValue <= 1);
}

void TestOklch::roundTripStaysWithinTwoSteps_data()
{
    QTest::addColumn<QColor>("colour");
    for (const QColor& c : {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(240, 184, 48),
                            QColor(12, 200, 180), QColor(90, 30, 140), QColor(250, 250, 245), QColor(7, 7, 9),
                            QColor(128, 64, 32)})
        QTest::newRow(qPrintable(c.name())) << c;
}

void TestOklch::roundTripStaysWithinTwoSteps()
{
    QFETCH(QColor, colour);
    const QColor back = roundTrip(colour);
    QVERIFY2(channelDistance(back, colour) <= 2, qPrintable(back.name()));
}

void TestOklch::wheelImagePixels()
{
    const int n = 100;
    const double L = 0.6;
    const QImage img = OklchWheelImageCache::generate(n, L);
    QCOMPARE(img.size(), QSize(n, n));
    // Corners lie outside the disk.
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(img.pixel(n - 1, n - 1)), 0);
    // Next to the centre: almost grey, opaque.
    const QRgb centre = img.pixel(n / 2, n / 2);
    QCOMPARE(qAlpha(centre), 255);
    // The pixel's centre is hypot(0.5, 0.5) = 0.71 from the middle, and 0.71 / 49 is 1.4 % of the
    // largest chroma.
    QVERIFY(std::abs(qRed(centre) - qBlue(centre)) <= 3);
    // Every opaque pixel is the colour the per-pixel rule gives: the hue
    // from atan2, the chroma as d / e of the largest there (e = n/2 - 1).
    // The image takes its hue direction and bytes by faster means, so a
    // step of rounding is allowed.
    int checked = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // QImage takes the column first: j is x and i is y.
            const QRgb px = img.pixel(j, i);
            // Pixels outside the disk or blended at its rim have less alpha, and their bytes need
            // not equal the plain colour.
            if (qAlpha(px) != 255)
                continue;
            // Distances are taken from pixel centres: for n = 100 column 0 is at -49.5 and column
            // 99 at 49.5, so no pixel sits exactly on the middle.
            const double dx = j - n / 2.0 + 0.5, dy = i - n / 2.0 + 0.5;
            double h = std::atan2(-dy, dx) * 180 / M_PI;
            // atan2 gives -180 to 180 degrees: straight down comes out as -90 and becomes 270.
            if (h < 0)
                h += 360;
            const Srgb255 c = oklchToSrgb255(L, std::hypot(dx, dy) / (n / 2.0 - 1) * maxChromaForLH(L, h), h);
            QVERIFY2(std::abs(qRed(px) - c[0]) <= 1 && std::abs(qGreen(px) - c[1]) <= 1
                         && std::abs(qBlue(px) - c[2]) <= 1,
                     qPrintable(QString("pixel (%1, %2)").arg(j).arg(i)));
            ++checked;
        }
    }
    // A disk of radius 49 covers about 7540 pixels. The count keeps the loop from passing because
    // it skipped nearly all of them.
    QVERIFY(checked > 7000);
    // A side too small for a disk gives nothing.
    QVERIFY(OklchWheelImageCache::generate(2, L).isNull());
}

void TestOklch::imageCache_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("lightness");
    QTest::addColumn<bool>("reused");
    // After an image for side 120 at L 0.5.
    QTest::newRow("L 0.505, same side: reused") << 120 << 0.505 << true;
    QTest::newRow("L 0.495, same side: reused") << 120 << 0.495 << true;
    // A difference of 0.005 is still reused and 0.01 is not, so the limit lies between the two.
    QTest::newRow("L 0.51: made again") << 120 << 0.51 << false;
    QTest::newRow("another side: made again") << 121 << 0.5 << false;
}

void TestOklch::imageCache()
{
    QFETCH(int, side);
    QFETCH(double, lightness);
    QFETCH(bool, reused);
    OklchWheelImageCache& cache = OklchWheelImageCache::picker();
    // The cache outlives a row. Without this, an image left by an earlier row could stand in for
    // the first one.
    cache.clear();
    // Copies of a QImage share their cacheKey, and a newly made image gets another one, so equal
    // keys mean the image was reused. Keeping the number holds no reference to the image.
    const qint64 first = cache.image(120, 0.5).cacheKey();
    QCOMPARE(cache.image(side, lightness).cacheKey() == first, reused);
}

void TestOklch::imageCachesAreSeparate()
{
    OklchWheelImageCache::picker().clear();
    OklchWheelImageCache::gradeWheel().clear();
    const qint64 picker = OklchWheelImageCache::picker().image(80, 0.5).cacheKey();
    // Side and lightness both differ from the picker's image. If the two names led to one cache
    // holding a single image, this call would push the first one out and the key below would
    // change.
    OklchWheelImageCache::gradeWheel().image(90, 0.9);
    QCOMPARE(OklchWheelImageCache::picker().image(80, 0.5).cacheKey(), picker);
}

QTEST_MAIN(TestOklch)
#include "tst_oklch.moc"
