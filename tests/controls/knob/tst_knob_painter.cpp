// The knob painter: picture size, cache key, sharing through the cache, and
// where the value arc and the notches land.
#include "app/controls/knob/knob_image_cache.h"
#include "app/controls/knob/knob_painter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <cmath>

using velto::KnobPictureKey;
using velto::knobImageCache;
using velto::KnobPainter;

namespace {

constexpr double kSide = 66.0;
// 66 / 2 - 6 = 27 px from the centre. The arc rows sample at this distance, so a change of the
// track's inset has to be followed here.
constexpr double kRadius = kSide / 2.0 - 6.0;  // the track's radius

// A negative zero stands for "not given": zeroPosition is then left untouched, which the key rows
// expect as step -1.
KnobPainter painterAt(double position, bool bipolar = false, double zero = -1.0)
{
    KnobPainter k;
    k.position = position;
    k.bipolar = bipolar;
    if (zero >= 0.0)
        k.zeroPosition = zero;
    return k;
}

// Colour of the 1× picture at a screen angle (clockwise from the right) and
// a distance from the centre.
QColor pixelAt(const QImage& img, double degrees, double radius)
{
    // Image rows grow downwards, so a growing angle turns clockwise. At 330° and radius 27 the
    // offsets are 23.4 and -13.5, which gives pixel (56, 19).
    const double a = degrees * M_PI / 180.0;
    const int x = int(std::floor(kSide / 2.0 + radius * std::cos(a)));
    const int y = int(std::floor(kSide / 2.0 + radius * std::sin(a)));
    return QColor::fromRgba(img.pixel(x, y));
}

// Grey has equal channels and fails the red-blue gap at any brightness. The red floor rejects dark
// shades that only lean towards amber.
bool isAmber(const QColor& c)
{
    return c.red() > 150 && c.red() - c.blue() > 80;
}

} // namespace

class TestKnobPainter : public QObject {
    Q_OBJECT
private slots:
    // Several tests count entries or look one up, and the store is shared by the whole process, so
    // it starts empty for each row.
    void init() { knobImageCache().clear(); }
    void imageSize_data();
    void imageSize();
    void cacheKey_data();
    void cacheKey();
    void sameKeySharesOneImage();
    void nothingForAnEmptySize();
    void valueArc_data();
    void valueArc();
    void ticks_data();
    void ticks();
};

void TestKnobPainter::imageSize_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QSize>("pixels");

    QTest::newRow("66 x 66 at 1 = 66 x 66") << QSizeF(66, 66) << 1.0 << QSize(66, 66);
    QTest::newRow("66 x 66 at 1.5 = 99 x 99") << QSizeF(66, 66) << 1.5 << QSize(99, 99);
    QTest::newRow("66 x 66 at 2 = 132 x 132") << QSizeF(66, 66) << 2.0 << QSize(132, 132);
    // 66 × 1.25 = 82.5, and the half pixel gets a full one, so the picture is never smaller than
    // the area it covers.
    QTest::newRow("66 x 66 at 1.25 rounds up to 83") << QSizeF(66, 66) << 1.25 << QSize(83, 83);
    QTest::newRow("40 x 30 at 2 = 80 x 60") << QSizeF(40, 30) << 2.0 << QSize(80, 60);
}

// Paints once to fill the store, then finds the picture through the same key the painter computes.
// The size is read from the stored picture, since the target says nothing about it.
void TestKnobPainter::imageSize()
{
    QFETCH(QSizeF, size);
    QFETCH(double, dpr);
    QFETCH(QSize, pixels);

    KnobPainter k = painterAt(0.3);
    k.devicePixelRatio = dpr;
    QImage target(QSize(200, 200), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    k.paint(p, size);
    p.end();

    const QImage* cached = knobImageCache().find(k.cacheKey(size));
    QVERIFY(cached);
    QCOMPARE(cached->size(), pixels);
}

// Positions, the zero and the ticks enter the key as whole steps of 1/240: 0.5 becomes 120 and
// 0.25 becomes 60. An unset zero is -1.
void TestKnobPainter::cacheKey_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("bipolar");
    QTest::addColumn<double>("zero");
    QTest::addColumn<QList<double>>("ticks");
    QTest::addColumn<bool>("noise");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<qint64>("positionStep");
    QTest::addColumn<qint64>("zeroStep");
    QTest::addColumn<QList<qint64>>("tickSteps");

    QTest::newRow("unipolar with ticks and noise")
        << 0.5 << false << -1.0 << QList<double>{0.25, 0.5} << true << 1.0 << qint64(120) << qint64(-1)
        << QList<qint64>{60, 120};
    QTest::newRow("bipolar, no ticks, fractional ratio")
        << 0.75 << true << 0.5 << QList<double>{} << false << 1.25 << qint64(180) << qint64(120) << QList<qint64>{};
    QTest::newRow("position rounds to 1/240, half away from zero")
        << 0.5 / 240.0 << false << -1.0 << QList<double>{1.0} << false << 2.0 << qint64(1) << qint64(-1)
        << QList<qint64>{240};
    // The step goes to -1, so the key does not clamp a position below the range to 0.
    QTest::newRow("below zero too")
        << -0.5 / 240.0 << false << -1.0 << QList<double>{} << false << 1.0 << qint64(-1) << qint64(-1)
        << QList<qint64>{};
    QTest::newRow("a NaN position counts as 0")
        << std::nan("") << false << -1.0 << QList<double>{} << false << 1.0 << qint64(0) << qint64(-1)
        << QList<qint64>{};
}

void TestKnobPainter::cacheKey()
{
    QFETCH(double, position);
    QFETCH(bool, bipolar);
    QFETCH(double, zero);
    QFETCH(QList<double>, ticks);
    QFETCH(bool, noise);
    QFETCH(double, dpr);
    QFETCH(qint64, positionStep);
    QFETCH(qint64, zeroStep);
    QFETCH(QList<qint64>, tickSteps);

    KnobPainter k = painterAt(position, bipolar, zero);
    k.ticks.assign(ticks.begin(), ticks.end());
    if (noise)
        k.noise = velto::knobNoiseImage();
    k.devicePixelRatio = dpr;

    // Built field by field rather than from a second painter, so a field that cacheKey() forgets
    // or mixes up shows as a difference.
    KnobPictureKey expected;
    expected.width = 66;
    expected.height = 66;
    expected.position = positionStep;
    expected.bipolar = bipolar;
    expected.zero = zeroStep;
    expected.ticks = tickSteps;
    expected.lightAzimuth = KnobPainter::kLightAzimuth;
    expected.lightPolar = KnobPainter::kLightPolar;
    expected.ringWidth = KnobPainter::kRingWidth;
    expected.tickLength = KnobPainter::kTickLength;
    expected.tickHalfAngle = KnobPainter::kTickHalfAngle;
    expected.noise = noise;
    expected.devicePixelRatio = dpr;
    QVERIFY(k.cacheKey(QSizeF(66, 66)) == expected);
    // One unit more in height must give another key; otherwise knobs of different shape would
    // share a picture.
    QVERIFY(!(k.cacheKey(QSizeF(66, 67)) == expected));
}

void TestKnobPainter::sameKeySharesOneImage()
{
    QImage target(QSize(66, 66), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    KnobPainter first = painterAt(0.5);
    first.ticks = {0.25};
    KnobPainter second = first;
    // 0.5 + 0.4 / 240 is 120.4 steps and rounds to 120, the step of the first painter. The
    // unrounded positions differ, yet one picture serves both.
    second.position = 0.5 + 0.4 / 240.0;  // same step of 1/240
    first.paint(p, QSizeF(66, 66));
    second.paint(p, QSizeF(66, 66));
    QCOMPARE(knobImageCache().size(), 1);

    KnobPainter next = first;
    // Exactly one step further, 121, is the smallest move that needs a picture of its own.
    next.position = 0.5 + 1.0 / 240.0;
    next.paint(p, QSizeF(66, 66));
    QCOMPARE(knobImageCache().size(), 2);
}

// Covers a zero width and a negative height. Neither may leave an entry in the store.
void TestKnobPainter::nothingForAnEmptySize()
{
    QImage target(QSize(10, 10), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    painterAt(0.5).paint(p, QSizeF(0, 66));
    painterAt(0.5).paint(p, QSizeF(66, -1));
    QCOMPARE(knobImageCache().size(), 0);
}

// A position p lies at 135° + 270° × p, so 0.5 is straight up at 270°. The sample angles keep some
// distance from the arc's ends, except in the rows that measure the short arc.
void TestKnobPainter::valueArc_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("bipolar");
    QTest::addColumn<double>("zero");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("amber");

    // Angles grow clockwise from the right; the track runs 135° .. 405°.
    QTest::newRow("unipolar 0.5 fills 200°") << 0.5 << false << -1.0 << 200.0 << true;
    QTest::newRow("unipolar 0.5 leaves 330° dark") << 0.5 << false << -1.0 << 330.0 << false;
    QTest::newRow("unipolar 0 shows a short arc at 136°") << 0.0 << false << -1.0 << 136.0 << true;
    QTest::newRow("unipolar 0 short arc ends before 141°") << 0.0 << false << -1.0 << 141.0 << false;
    QTest::newRow("unipolar 1 fills 400°") << 1.0 << false << -1.0 << 400.0 << true;
    QTest::newRow("bipolar at zero shows a short arc straight up") << 0.5 << true << 0.5 << 270.0 << true;
    QTest::newRow("bipolar at zero leaves 262° dark") << 0.5 << true << 0.5 << 262.0 << false;
    // 0.75 lies at 337.5°, so the arc covers 270° to 337.5°: 300° is inside it and 240° is not.
    // 0.25 mirrors this with 202.5° to 270°.
    QTest::newRow("bipolar 0.75 fills 300° right of zero") << 0.75 << true << 0.5 << 300.0 << true;
    QTest::newRow("bipolar 0.75 leaves 240° dark") << 0.75 << true << 0.5 << 240.0 << false;
    QTest::newRow("bipolar 0.25 fills 240° left of zero") << 0.25 << true << 0.5 << 240.0 << true;
    QTest::newRow("bipolar 0.25 leaves the start dark") << 0.25 << true << 0.5 << 160.0 << false;
    // With no zero to start from, the arc runs from 135° to 202.5° as on a unipolar knob, and 160°
    // is lit.
    QTest::newRow("bipolar without a zero draws from the start") << 0.25 << true << -1.0 << 160.0 << true;
}

void TestKnobPainter::valueArc()
{
    QFETCH(double, position);
    QFETCH(bool, bipolar);
    QFETCH(double, zero);
    QFETCH(double, angle);
    QFETCH(bool, amber);

    const QImage img = painterAt(position, bipolar, zero).rasterize(QSizeF(kSide, kSide));
    const QColor c = pixelAt(img, angle, kRadius);
    // The message carries the sampled colour, which tells a missed arc from a threshold that no
    // longer fits.
    QVERIFY2(isAmber(c) == amber, qPrintable(c.name(QColor::HexArgb)));
}

// The two limits are inclusive: 0.001 and 0.999 are drawn, while 0.0005 is too close to the start
// of the track. Values outside 0..1 are dropped, not clamped.
void TestKnobPainter::ticks_data()
{
    QTest::addColumn<double>("tick");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("0 is not drawn") << 0.0 << false;
    QTest::newRow("1 is not drawn") << 1.0 << false;
    QTest::newRow("0.0005 is not drawn") << 0.0005 << false;
    QTest::newRow("1.0005 is not drawn") << 1.0005 << false;
    QTest::newRow("-0.5 is not drawn") << -0.5 << false;
    QTest::newRow("0.001 is drawn") << 0.001 << true;
    QTest::newRow("0.999 is drawn") << 0.999 << true;
    QTest::newRow("0.5 is drawn") << 0.5 << true;
}

// Both pictures have the same position, so the tick is the one thing that can make them differ.
// Where it lands is not checked here.
void TestKnobPainter::ticks()
{
    QFETCH(double, tick);
    QFETCH(bool, drawn);

    const QImage bare = painterAt(0.0).rasterize(QSizeF(kSide, kSide));
    KnobPainter withTick = painterAt(0.0);
    withTick.ticks = {tick};
    const QImage img = withTick.rasterize(QSizeF(kSide, kSide));
    QCOMPARE(img != bare, drawn);
}

QTEST_MAIN(TestKnobPainter)
#include "tst_knob_painter.moc"
