// The wheel painter: the condition number it shades by, the pixels of the
// wheel image and its one-entry cache, the danger overlay and the indicator.
#include "app/color/color_wheel_painter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

using velto::ColorWheelImageCache;
using velto::ColorWheelPainter;
using velto::KappaPolynomial;
using velto::Rgb;

Q_DECLARE_METATYPE(Rgb)

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The height shared by pure red, green and blue: two channels at 0 put each of them 2 / sqrt 3
// below white.
const double kPrimaryZ = -2 / std::sqrt(3.0);

// Far off the canvas, so the indicator hides nothing the test looks at.
const Rgb kOffCanvas = velto::wheelCoordsToRgb(40, 40, 0);

// A new QImage has undefined contents, so it is cleared first. The row that expects transparency
// outside the disk depends on this, as the painter leaves those pixels alone.
QImage render(const ColorWheelPainter& painter, int side = 200)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    painter.paint(p, QSizeF(side, side));
    return img;
}

// A point at `fraction` of the radius and `degrees` on the wheel (counter-
// clockwise, as wheel y points up) from the centre of a 200 px wheel.
QPoint onWheel(double degrees, double fraction)
{
    // Screen y grows downwards, hence the minus for the sine below. For 120 degrees at 0.95 this
    // gives (52.5, 17.7), and the floor picks the pixel (52, 17) that holds the point.
    const double a = degrees * M_PI / 180;
    return QPoint(int(std::floor(100 + 100 * fraction * std::cos(a))),
                  int(std::floor(100 - 100 * fraction * std::sin(a))));
}

// Each channel is judged by itself, alpha included, so a right colour at the wrong opacity does
// not pass.
bool closeTo(QRgb got, QRgb want, int tolerance)
{
    return std::abs(qRed(got) - qRed(want)) <= tolerance && std::abs(qGreen(got) - qGreen(want)) <= tolerance
        && std::abs(qBlue(got) - qBlue(want)) <= tolerance && std::abs(qAlpha(got) - qAlpha(want)) <= tolerance;
}

QByteArray show(QRgb c)
{
    return QByteArray::number(qRed(c)) + "," + QByteArray::number(qGreen(c)) + "," + QByteArray::number(qBlue(c))
        + " a" + QByteArray::number(qAlpha(c));
}

} // namespace

class ColorWheelPainterTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row. The cache is shared by the
    // whole process, so without it an image from an earlier row could be served to a later one.
    void init() { ColorWheelImageCache::instance().clear(); }
    void kappaSquared_data();
    void kappaSquared();
    void dangerValue_data();
    void dangerValue();
    void wheelPixels_data();
    void wheelPixels();
    void imageCacheIsSharedWithinATolerance();
    void overlayMarksOnlyTheDangerZone_data();
    void overlayMarksOnlyTheDangerZone();
    void repaintWhenAnInputChanges_data();
    void repaintWhenAnInputChanges();
};

void ColorWheelPainterTest::kappaSquared_data()
{
    QTest::addColumn<Rgb>("columnA");
    QTest::addColumn<Rgb>("columnB");
    QTest::addColumn<int>("movedIndex");
    QTest::addColumn<Rgb>("moved");
    QTest::addColumn<double>("expected");
    // The value is the squared Frobenius norm of the matrix times that of its inverse: 3 * 3 = 9
    // for the identity. Reordering columns changes neither norm, so the rows for the other moved
    // columns must agree.
    QTest::newRow("identity, blue column moves -> 9") << Rgb{1, 0, 0} << Rgb{0, 1, 0} << 2 << Rgb{0, 0, 1} << 9.0;
    QTest::newRow("identity, red column moves -> 9") << Rgb{0, 1, 0} << Rgb{0, 0, 1} << 0 << Rgb{1, 0, 0} << 9.0;
    QTest::newRow("identity, green column moves -> 9") << Rgb{1, 0, 0} << Rgb{0, 0, 1} << 1 << Rgb{0, 1, 0} << 9.0;
    QTest::newRow("index 7 counts as 2") << Rgb{1, 0, 0} << Rgb{0, 1, 0} << 7 << Rgb{0, 0, 1} << 9.0;
    // diag(2, 1, 1): |M|^2 = 6, |M^-1|^2 = 2.25.
    QTest::newRow("diag(2, 1, 1) -> 13.5") << Rgb{0, 1, 0} << Rgb{0, 0, 1} << 0 << Rgb{2, 0, 0} << 13.5;
    // Two equal columns make the determinant 0. The result has to be positive infinity rather than
    // NaN or some huge finite number, so that comparisons against a limit still work.
    QTest::newRow("moved column equals a fixed one -> inf") << Rgb{1, 0, 0} << Rgb{0, 1, 0} << 2 << Rgb{1, 0, 0} << kInf;
    QTest::newRow("zero fixed columns -> inf") << Rgb{0, 0, 0} << Rgb{0, 0, 0} << 2 << Rgb{1, 1, 1} << kInf;
}

void ColorWheelPainterTest::kappaSquared()
{
    QFETCH(Rgb, columnA);
    QFETCH(Rgb, columnB);
    QFETCH(int, movedIndex);
    QFETCH(Rgb, moved);
    QFETCH(double, expected);
    // The moved column is reached through its place on the wheel at its height.
    const velto::WheelCoords at = velto::rgbToWheelCoords(moved);
    // The height is fixed when the polynomial is built and only x and y vary afterwards, so one
    // polynomial serves a whole plane of the wheel.
    const double got = KappaPolynomial(columnA, columnB, movedIndex, at.z).evaluateKappaSq(at.x, at.y);
    // Infinity needs its own branch: the difference of two infinities is NaN, and the tolerance
    // check would fail even for a right result.
    if (std::isinf(expected))
        QVERIFY2(std::isinf(got) && got > 0, qPrintable(QString::number(got)));
    else
        QVERIFY2(std::fabs(got - expected) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
}

void ColorWheelPainterTest::dangerValue_data()
{
    QTest::addColumn<Rgb>("columnA");
    QTest::addColumn<Rgb>("columnB");
    QTest::addColumn<Rgb>("moved");
    QTest::addColumn<double>("expected");
    // The result is a ratio to a limit, the larger of kappa / 15 and bias / 1.9. Kappa is the
    // square root of the value tested above: sqrt 9 = 3, and 3 / 15 = 0.2.
    QTest::newRow("identity: kappa 3 of 15") << Rgb{1, 0, 0} << Rgb{0, 1, 0} << Rgb{0, 0, 1} << 0.2;
    // Rows (1, 0, -3), (0, 1, -3), (0, 0, 1): kappa 21 of 15, but a bias of
    // 3 of 1.9 weighs more.
    QTest::newRow("negative blue column: the bias decides")
        << Rgb{1, 0, 0} << Rgb{0, 1, 0} << Rgb{-3, -3, 1} << 3 / 1.9;
    // Rows (1, 0, -40), (0, 1, -40), (0, 0, 1): kappa over 30, bias not asked.
    QTest::newRow("kappa 3203: past twice the limit") << Rgb{1, 0, 0} << Rgb{0, 1, 0} << Rgb{-40, -40, 1}
                                                      << (40 * 40 * 2 + 3) / 15.0;
    QTest::newRow("singular -> inf") << Rgb{1, 0, 0} << Rgb{2, 0, 0} << Rgb{0, 0, 1} << kInf;
}

void ColorWheelPainterTest::dangerValue()
{
    QFETCH(Rgb, columnA);
    QFETCH(Rgb, columnB);
    QFETCH(Rgb, moved);
    QFETCH(double, expected);
    const velto::WheelCoords at = velto::rgbToWheelCoords(moved);
    const ColorWheelPainter painter(moved, columnA, columnB, 2, at.z, true);
    const double got = painter.dangerValue(at.x, at.y);
    if (std::isinf(expected)) {
        QVERIFY(std::isinf(got));
    } else {
        // The margin grows with the expected value, since an absolute 1e-9 would be needlessly
        // strict at 213.5; below 1 it stays absolute.
        QVERIFY2(std::fabs(got - expected) < 1e-9 * std::max(1.0, expected), qPrintable(QString::number(got, 'g', 17)));
    }
}

void ColorWheelPainterTest::wheelPixels_data()
{
    QTest::addColumn<double>("z");
    QTest::addColumn<Rgb>("selected");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRgb>("expected");
    // On the plane through white the rim shows the secondaries.
    QTest::newRow("centre, z 0: white") << 0.0 << kOffCanvas << QPoint(100, 100) << qRgba(255, 255, 255, 255);
    QTest::newRow("centre, z -sqrt 3: black") << -std::sqrt(3.0) << kOffCanvas << QPoint(100, 100) << qRgba(0, 0, 0, 255);
    // At x = 1.9 the channels come to about 2.34, -0.34 and 1, which clamp to magenta. Staying at
    // 0.95 of the radius keeps the sample off the edge pixels.
    QTest::newRow("rim at 0 degrees: magenta") << 0.0 << kOffCanvas << onWheel(0, 0.95) << qRgba(255, 0, 255, 255);
    QTest::newRow("rim at 120 degrees: yellow") << 0.0 << kOffCanvas << onWheel(120, 0.95) << qRgba(255, 255, 0, 255);
    QTest::newRow("rim at 240 degrees: cyan") << 0.0 << kOffCanvas << onWheel(240, 0.95) << qRgba(0, 255, 255, 255);
    // Red itself lies at 0.41 of the radius on this plane. At 0.45 red is slightly above 1 and the
    // others slightly below 0, so clamping gives the pure colour.
    QTest::newRow("primaries' plane, 30 degrees: red") << kPrimaryZ << kOffCanvas << onWheel(30, 0.45) << qRgba(255, 0, 0, 255);
    QTest::newRow("outside the disk: transparent") << 0.0 << kOffCanvas << QPoint(3, 3) << qRgba(0, 0, 0, 0);
    // Red at twice full strength sits beyond the rim and is shown clamped.
    const velto::WheelCoords beyond = velto::rgbToWheelCoords({2, 0, 0});
    // The wheel's own colour at this spot has green and blue at about a third, so a pure red pixel
    // can only come from the indicator's fill, with its red of 2 clamped to 255.
    QTest::newRow("indicator beyond the rim, clamped colour")
        << 0.0 << Rgb{2, 0, 0}
        << QPoint(int(std::floor(100 + beyond.x / 2 * 100)), int(std::floor(100 - beyond.y / 2 * 100)))
        << qRgba(255, 0, 0, 255);
    // White places the indicator at the centre (100, 100), and the sample 7 pixels to its right
    // falls on the ring instead of the fill.
    QTest::newRow("indicator's grey ring") << 0.0 << Rgb{1, 1, 1} << QPoint(107, 100) << qRgba(0x75, 0x75, 0x75, 255);
}

void ColorWheelPainterTest::wheelPixels()
{
    QFETCH(double, z);
    QFETCH(Rgb, selected);
    QFETCH(QPoint, pixel);
    QFETCH(QRgb, expected);
    // Overlays are off, so neither hatching nor outline can tint the sampled pixel.
    const QImage img = render(ColorWheelPainter(selected, {1, 0, 0}, {0, 1, 0}, 2, z, false));
    const QRgb got = img.pixel(pixel);
    QVERIFY2(closeTo(got, expected, 4), show(got));
}

void ColorWheelPainterTest::imageCacheIsSharedWithinATolerance()
{
    ColorWheelImageCache& cache = ColorWheelImageCache::instance();
    // A QImage's cache key changes when a new image is made, so equal keys show that the image was
    // reused and not merely drawn alike.
    const qint64 first = cache.image(200, 0.3).cacheKey();
    QCOMPARE(cache.image(200, 0.305).cacheKey(), first);
    // 0.305 is close enough to 0.3 to share the image, 0.32 is not. As there is one entry, this
    // miss also replaces the one for 0.3, so the order of these calls matters.
    QVERIFY(cache.image(200, 0.32).cacheKey() != first);
    const qint64 moved = cache.image(200, 0.32).cacheKey();
    // The same height with another side: the size must match exactly, even by one pixel.
    QVERIFY(cache.image(201, 0.32).cacheKey() != moved);
    // NaN compares unequal to everything, itself included, so two calls in a row each make a new
    // image and a stale one is never served for it.
    QVERIFY(cache.image(201, std::numeric_limits<double>::quiet_NaN()).cacheKey()
            != cache.image(201, std::numeric_limits<double>::quiet_NaN()).cacheKey());
}

void ColorWheelPainterTest::overlayMarksOnlyTheDangerZone_data()
{
    QTest::addColumn<Rgb>("columnA");
    QTest::addColumn<Rgb>("columnB");
    QTest::addColumn<bool>("danger");
    // The centre here is a third in each channel, so the squared norms are 2.33 and 13, kappa is
    // about 5.5 and its ratio about 0.37.
    QTest::newRow("identity: the primaries' centre is safe") << Rgb{1, 0, 0} << Rgb{0, 1, 0} << false;
    // With two zero columns the matrix is singular wherever the third one goes, so every point has
    // infinite kappa.
    QTest::newRow("zero columns: the whole disk is danger") << Rgb{0, 0, 0} << Rgb{0, 0, 0} << true;
}

void ColorWheelPainterTest::overlayMarksOnlyTheDangerZone()
{
    QFETCH(Rgb, columnA);
    QFETCH(Rgb, columnB);
    QFETCH(bool, danger);
    // Grey at the centre of the primaries' plane, so a white wash shows.
    const QImage plain = render(ColorWheelPainter(kOffCanvas, columnA, columnB, 2, kPrimaryZ, false));
    const QImage shaded = render(ColorWheelPainter(kOffCanvas, columnA, columnB, 2, kPrimaryZ, true));
    // Midway between two hatch lines, well inside the gamut outline.
    const QPoint at(100, 100);
    const QRgb before = plain.pixel(at), after = shaded.pixel(at);
    if (danger) {
        // The grey starts near 85, which leaves ample room for a rise of more than 60. In the
        // other case the pixel must match exactly, as not even a faint wash may spill over.
        QVERIFY2(qGreen(after) > qGreen(before) + 60, show(before) + " -> " + show(after));
    } else {
        QVERIFY2(after == before, show(before) + " -> " + show(after));
    }
}

void ColorWheelPainterTest::repaintWhenAnInputChanges_data()
{
    QTest::addColumn<Rgb>("selected");
    QTest::addColumn<Rgb>("columnA");
    QTest::addColumn<int>("movedIndex");
    QTest::addColumn<double>("z");
    QTest::addColumn<bool>("overlays");
    QTest::addColumn<bool>("repaint");
    // Matches the old painter in every argument; each later row changes a single one, so a field
    // left out of the comparison is caught by its own row.
    QTest::newRow("same inputs") << Rgb{0, 0, 1} << Rgb{1, 0, 0} << 2 << 0.0 << true << false;
    QTest::newRow("moved column") << Rgb{0, 0, 0.9} << Rgb{1, 0, 0} << 2 << 0.0 << true << true;
    QTest::newRow("fixed column") << Rgb{0, 0, 1} << Rgb{0.9, 0, 0} << 2 << 0.0 << true << true;
    // A step far smaller than the one the image cache treats as equal must still repaint: the
    // comparison of painters is exact.
    QTest::newRow("z") << Rgb{0, 0, 1} << Rgb{1, 0, 0} << 2 << 0.001 << true << true;
    // NaN differs from the old height and so asks for a repaint.
    QTest::newRow("NaN z") << Rgb{0, 0, 1} << Rgb{1, 0, 0} << 2 << std::numeric_limits<double>::quiet_NaN() << true << true;
    QTest::newRow("moved index") << Rgb{0, 0, 1} << Rgb{1, 0, 0} << 1 << 0.0 << true << true;
    QTest::newRow("overlays off") << Rgb{0, 0, 1} << Rgb{1, 0, 0} << 2 << 0.0 << false << true;
}

void ColorWheelPainterTest::repaintWhenAnInputChanges()
{
    QFETCH(Rgb, selected);
    QFETCH(Rgb, columnA);
    QFETCH(int, movedIndex);
    QFETCH(double, z);
    QFETCH(bool, overlays);
    QFETCH(bool, repaint);
    const ColorWheelPainter old({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 2, 0.0, true);
    // The new painter is asked and the old one is the argument. The second fixed column is the
    // same in both.
    QCOMPARE(ColorWheelPainter(selected, columnA, {0, 1, 0}, movedIndex, z, overlays).shouldRepaint(old), repaint);
}

QTEST_MAIN(ColorWheelPainterTest)
#include "tst_color_wheel_painter.moc"
