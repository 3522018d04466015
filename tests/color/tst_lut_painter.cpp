// The curves plot keeps its grid, grade bands and dimmed curves as one
// image between repaints: a change to any of them must show in the next
// paint, and going back must give the first picture again, pixel for pixel.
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
    c.toggleLinked();
    (void)c.pressChannel(LutChannel::G);
    c.placeOn(LutChannel::G, 2, {0.4, greenY});
    (void)c.pressChannel(LutChannel::B);
    c.placeOn(LutChannel::B, 2, {0.6, 0.3});
    (void)c.pressChannel(LutChannel::R);
    c.placeOn(LutChannel::R, 2, {0.3, 0.5});
    c.rebuildSplines();
    return c;
}

struct Plot {
    double greenY = 0.6;
    double shadowLevel = 0.25;
    std::optional<GradeHandle> active;
    QSize size{600, 400};
};

QImage paint(const Plot& plot)
{
    const LutCurves c = curves(plot.greenY);
    LUTPainter painter(c);
    painter.bands = {{plot.shadowLevel, 0.1, LUTPainter::kBandColor}, {0.75, 0.1, LUTPainter::kBandColor}};
    painter.activeHandle = plot.active;
    QImage img(plot.size, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0x25, 0x25, 0x27));
    QPainter p(&img);
    painter.paint(p, QSizeF(plot.size));
    p.end();
    return img;
}

} // namespace

class TestLutPainter : public QObject {
    Q_OBJECT
private slots:
    void everyChangeShows_data();
    void everyChangeShows();
};

void TestLutPainter::everyChangeShows_data()
{
    using Change = std::function<void(Plot&)>;
    QTest::addColumn<Change>("change");
    QTest::newRow("a dimmed curve moves") << Change([](Plot& p) { p.greenY = 0.8; });
    QTest::newRow("a band moves") << Change([](Plot& p) { p.shadowLevel = 0.35; });
    QTest::newRow("a handle is held") << Change([](Plot& p) { p.active = GradeHandle::midCenter; });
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
    QCOMPARE(paint(second), b);
}

QTEST_MAIN(TestLutPainter)
#include "tst_lut_painter.moc"
