// The curves plot keeps its grid, grade bands and dimmed curves as images
// between repaints: a change to any of them must show in the next paint,
// going back must give the first picture again, and every frame of a drag
// put together from kept images must be the picture a paint from nothing
// gives, pixel for pixel.
#include "app/color/lut_curves.h"
#include "app/color/lut_painter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>

using namespace velto;

namespace {

// Unlinked, editing R, with a point on G and one on B.
LutCurves curves(double greenY)
{
    LutCurves c;
    // A new LutCurves starts linked, and linked channels take the same points, so this has to come
    // before the first placement for G, B and R to differ.
    c.toggleLinked();
    (void)c.pressChannel(LutChannel::G);
    c.placeOn(LutChannel::G, 2, {0.4, greenY});
    (void)c.pressChannel(LutChannel::B);
    c.placeOn(LutChannel::B, 2, {0.6, 0.3});
    (void)c.pressChannel(LutChannel::R);
    // R is pressed last and so stays the edited channel; greenY then moves only a dimmed curve.
    c.placeOn(LutChannel::R, 2, {0.3, 0.5});
    c.rebuildSplines();
    return c;
}

struct Plot {
    double greenY = 0.6;
    double shadowLevel = 0.25;
    double midLevel = 0.75;
    double shadowBlend = 0.1;
    std::optional<GradeHandle> active;
    QSize size{600, 400};
    qreal dpr = 1;
};

QImage paint(const Plot& plot)
{
    const LutCurves c = curves(plot.greenY);
    // Curves and painter are new in each call, so an image kept from one call to the next lives
    // outside the painter object, and what a call can reuse depends on the calls before it.
    LUTPainter painter(c);
    painter.bands = {{plot.shadowLevel, plot.shadowBlend, LUTPainter::kBandColor},
                     {plot.midLevel, 0.1, LUTPainter::kBandColor}};
    painter.activeHandle = plot.active;
    // The image is sized in device pixels: 600x400 at ratio 2 gives 1200x800, while paint() still
    // gets 600x400 because setDevicePixelRatio scales the painter's coordinates.
    QImage img(plot.size * plot.dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(plot.dpr);
    // A new QImage is uninitialised; without the fill, pixels the plot leaves alone or blends over
    // could differ between two equal paints.
    img.fill(QColor(0x25, 0x25, 0x27));
    QPainter p(&img);
    painter.paint(p, QSizeF(plot.size));
    p.end();
    return img;
}

} // namespace

Q_DECLARE_METATYPE(Plot)

class TestLutPainter : public QObject {
    Q_OBJECT
private slots:
    void everyChangeShows_data();
    void everyChangeShows();
    void dragFramesMatchAFullPaint_data();
    void dragFramesMatchAFullPaint();
};

void TestLutPainter::everyChangeShows_data()
{
    using Change = std::function<void(Plot&)>;
    QTest::addColumn<Change>("change");
    QTest::newRow("a dimmed curve moves") << Change([](Plot& p) { p.greenY = 0.8; });
    QTest::newRow("a band moves") << Change([](Plot& p) { p.shadowLevel = 0.35; });
    QTest::newRow("a handle is held") << Change([](Plot& p) { p.active = GradeHandle::midCenter; });
    // Images of different sizes are unequal whatever they show, so for this row the telling checks
    // are the repaints that must match after each change of size.
    QTest::newRow("the plot is resized") << Change([](Plot& p) { p.size = {500, 400}; });
}

void TestLutPainter::everyChangeShows()
{
    using Change = std::function<void(Plot&)>;
    QFETCH(Change, change);
    const Plot first;
    Plot second = first;
    change(second);

    const QImage a = paint(first);
    const QImage b = paint(second);
    const QImage again = paint(first);
    QVERIFY(b != a);
    QCOMPARE(again, a);
    // The second state comes round again after the first, so returning is checked in both
    // directions.
    QCOMPARE(paint(second), b);
}

void TestLutPainter::dragFramesMatchAFullPaint_data()
{
    QTest::addColumn<QList<Plot>>("frames");
    auto held = [](GradeHandle h, qreal dpr = 1) {
        Plot p;
        p.active = h;
        p.dpr = dpr;
        return p;
    };
    auto with = [](Plot p, auto change) {
        change(p);
        return p;
    };
    const Plot shadow = held(GradeHandle::shadowCenter);
    const Plot mid = held(GradeHandle::midCenter);
    QTest::newRow("shadow level dragged") << QList<Plot>{
        Plot(), shadow, with(shadow, [](Plot& p) { p.shadowLevel = 0.3; }),
        with(shadow, [](Plot& p) { p.shadowLevel = 0.32; })};
    // The shadows' band lies under the dragged one and comes from the kept grid.
    QTest::newRow("mid level dragged over the shadows") << QList<Plot>{
        mid, with(mid, [](Plot& p) { p.midLevel = 0.4; }), with(mid, [](Plot& p) { p.midLevel = 0.3; })};
    QTest::newRow("shadow blend dragged") << QList<Plot>{
        held(GradeHandle::shadowBlendLeft), with(held(GradeHandle::shadowBlendLeft), [](Plot& p) {
            p.shadowBlend = 0.2;
        })};
    // The last two frames share shadowLevel 0.3 and differ only in greenY, so dimmed curves kept
    // from the frame before would show up as a mismatch.
    QTest::newRow("a dimmed curve moves while a handle is held") << QList<Plot>{
        shadow, with(shadow, [](Plot& p) { p.shadowLevel = 0.3; }), with(shadow, [](Plot& p) {
            p.shadowLevel = 0.3;
            p.greenY = 0.9;
        })};
    QTest::newRow("handle let go") << QList<Plot>{
        shadow, with(shadow, [](Plot& p) { p.shadowLevel = 0.3; }), with(Plot(), [](Plot& p) { p.shadowLevel = 0.3; })};
    const Plot sharp = held(GradeHandle::shadowCenter, 2);
    QTest::newRow("at pixel ratio 2") << QList<Plot>{
        sharp, with(sharp, [](Plot& p) { p.shadowLevel = 0.3; }), with(sharp, [](Plot& p) { p.shadowLevel = 0.5; })};
}

void TestLutPainter::dragFramesMatchAFullPaint()
{
    QFETCH(QList<Plot>, frames);
    // Only the last frame is compared; the earlier ones are painted to leave behind the images it
    // may reuse.
    QImage last;
    for (const Plot& frame : frames)
        last = paint(frame);
    // The switch is static and outlives this row. It goes back on before QCOMPARE, which returns
    // from the function on failure and would leave later rows painting without kept images.
    LUTPainter::setKeepsLayersForTesting(false);
    const QImage reference = paint(frames.last());
    LUTPainter::setKeepsLayersForTesting(true);
    QCOMPARE(last, reference);
}

QTEST_MAIN(TestLutPainter)
#include "tst_lut_painter.moc"
