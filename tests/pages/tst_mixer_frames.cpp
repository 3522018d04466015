// A device alpha that moves a mixer cell's slider on the shown page repaints
// the slider alone: it draws the cell's face behind itself, so none of the
// widgets below it (the face, the cell, the row, the card, the page) paints
// or lays out, only what lies over it (the cell's wash), and what it leaves
// on screen is what a see-through repaint of the same value leaves, also
// once the face is painted anew. The same holds while the user drags it.
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/surfaces/surface_behind.h"
#include "app/controls/surfaces/surface_shadow.h"
#include "app/pages/mixer_page.h"
#include "app/send/sources/send_overlay_compact_controls.h"
#include "tests/support/frame_wait.h"
#include "tests/support/paint_count.h"
#include "tests/support/pointer_input.h"
#include "tests/support/shell_window.h"

#include <QPaintEvent>
#include <QSet>
#include <QTest>

#include <map>

using namespace velto;

namespace {

// The Mixer in the rail's order.
constexpr int kMixer = 4;

// Whether Qt paints `a` after `b`, over it: inside it, or on a branch
// stacked higher where their ancestors meet.
bool paintsOver(const QWidget* a, const QWidget* b)
{
    if (b->isAncestorOf(a))
        return true;
    if (a == b || a->isAncestorOf(b))
        return false;
    const QWidget* branchA = a;
    while (branchA->parentWidget() && !branchA->parentWidget()->isAncestorOf(b))
        branchA = branchA->parentWidget();
    const QWidget* branchB = b;
    while (branchB->parentWidget() != branchA->parentWidget())
        branchB = branchB->parentWidget();
    const QObjectList& order = branchA->parentWidget()->children();
    return order.indexOf(branchA) > order.indexOf(branchB);
}

// The alpha slider of the cell of `send` and `layer`, scrolled into view.
NeumorphicSlider* shownSlider(test::ShellWindow& w, int send, int layer)
{
    for (auto* cell : w.page(kMixer)->findChildren<SendOverlayCompactControls*>()) {
        if (cell->send() == send && cell->layer() == layer) {
            test::scrollIntoView(cell->alphaSlider());
            return cell->alphaSlider();
        }
    }
    return nullptr;
}

QImage shownSliderPixels(const test::ShellWindow& w, const NeumorphicSlider* slider)
{
    return w.onScreen().copy(w.onScreenRect(slider));
}

// Empty when nothing but `slider` itself and what lies over it painted
// where it stands, and nothing below it laid out; else what did.
QString paintedBelow(const test::WidgetEvents& events, const NeumorphicSlider* slider)
{
    for (const QWidget* a = slider->parentWidget(); a; a = a->parentWidget()) {
        const auto paints = events.paints.find(a);
        const auto layouts = events.layouts.find(a);
        if ((paints != events.paints.end() && paints->second > 0)
            || (layouts != events.layouts.end() && layouts->second > 0))
            return QStringLiteral("%1 painted or laid out").arg(QLatin1String(a->metaObject()->className()));
    }
    // The backdrops that paint the surfaces' shadows are handed the repaint
    // where they lie below a surface's opaque part, and paint nothing there.
    QSet<const QWidget*> backdrops;
    for (const auto* surface : slider->window()->findChildren<NeumorphicSurface*>()) {
        if (surface->shadow())
            backdrops.insert(surface->shadow()->backdrop());
    }
    const QRect area(slider->mapTo(slider->window(), QPoint(0, 0)), slider->size());
    for (const auto& [object, region] : events.painted) {
        const auto* other = static_cast<const QWidget*>(object);
        if (other == slider || other->window() != slider->window() || paintsOver(other, slider)
            || backdrops.contains(other))
            continue;
        if (region.translated(other->mapTo(other->window(), QPoint(0, 0))).intersects(area))
            return QStringLiteral("%1 painted under the slider").arg(QLatin1String(other->metaObject()->className()));
    }
    return {};
}

// Whether the slider on screen is what a see-through repaint of it leaves.
bool matchesSeeThrough(test::ShellWindow& w, NeumorphicSlider* slider)
{
    if (!test::waitForQuietPaints(&w.root))
        return false;
    const QImage alone = shownSliderPixels(w, slider);
    NeumorphicSlider::setPaintsAloneForTesting(false);
    slider->update();
    const bool quiet = test::waitForQuietPaints(&w.root);
    NeumorphicSlider::setPaintsAloneForTesting(true);
    return quiet && shownSliderPixels(w, slider) == alone;
}

} // namespace

class TestMixerFrames : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { NeumorphicSlider::setPaintsAloneForTesting(true); }

    void aDeviceAlphaRepaintsTheSliderAlone_data();
    void aDeviceAlphaRepaintsTheSliderAlone();
    void aDragRepaintsTheSliderAlone();
    void theFaceBehindIsShownAsItIsNow();
};

void TestMixerFrames::aDeviceAlphaRepaintsTheSliderAlone_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<int>("layer");
    QTest::addColumn<QSize>("size");

    QTest::newRow("send 1, layer 2 at 1200 x 800") << 1 << 2 << QSize(1200, 800);
    QTest::newRow("send 2, layer 1 at 1200 x 800") << 2 << 1 << QSize(1200, 800);
    QTest::newRow("send 3, return at 1920 x 1200") << 3 << 4 << QSize(1920, 1200);
}

void TestMixerFrames::aDeviceAlphaRepaintsTheSliderAlone()
{
    QFETCH(int, send);
    QFETCH(int, layer);
    QFETCH(QSize, size);

    test::ShellWindow w;
    QVERIFY(w.show(kMixer, size));
    QVERIFY(w.connect());
    NeumorphicSlider* slider = shownSlider(w, send, layer);
    QVERIFY(slider);
    QVERIFY(test::waitForQuietPaints(&w.root));
    const QString address = QStringLiteral("/send/%1/pip/%2/alpha").arg(send).arg(layer);

    // Values the device sends after the page is up, each one frame's work:
    // steps in the middle, and to both ends of the slot, whose rounded ends
    // the thumb then repaints.
    for (const double alpha : {0.3, 0.34, 0.02, 1.0, 0.96, 0.5}) {
        test::WidgetEvents events;
        w.sim.push(address, {float(alpha)});
        QTRY_COMPARE(float(slider->value()), float(alpha * 100));
        QVERIFY(test::waitForFrame(slider));
        QVERIFY(test::waitForQuietPaints(&w.root));
        QVERIFY(events.paints[slider] > 0);
        const QString below = paintedBelow(events, slider);
        QVERIFY2(below.isEmpty(), qPrintable(QStringLiteral("alpha %1: %2").arg(alpha).arg(below)));
    }
    QVERIFY(matchesSeeThrough(w, slider));
}

void TestMixerFrames::aDragRepaintsTheSliderAlone()
{
    test::ShellWindow w;
    QVERIFY(w.show(kMixer));
    QVERIFY(w.connect());
    NeumorphicSlider* slider = shownSlider(w, 1, 2);
    QVERIFY(slider);
    QVERIFY(test::waitForQuietPaints(&w.root));

    // The press lights the fill and jumps the thumb, the drag moves it; the
    // window shows each as a see-through repaint would.
    const double x = slider->width() / 2.0;
    {
        test::WidgetEvents events;
        test::press(slider, QPointF(x, slider->height() * 0.4));
        QVERIFY(slider->isDragging());
        QVERIFY(test::waitForQuietPaints(&w.root));
        QVERIFY(events.paints[slider] > 0);
        const QString below = paintedBelow(events, slider);
        QVERIFY2(below.isEmpty(), qPrintable(below));
    }
    QVERIFY(matchesSeeThrough(w, slider));
    {
        test::WidgetEvents events;
        test::sendMouse(slider, QEvent::MouseMove, QPointF(x, slider->height() * 0.55));
        QVERIFY(test::waitForQuietPaints(&w.root));
        QVERIFY(events.paints[slider] > 0);
        const QString below = paintedBelow(events, slider);
        QVERIFY2(below.isEmpty(), qPrintable(below));
    }
    QVERIFY(matchesSeeThrough(w, slider));
    test::release(slider, QPointF(x, slider->height() * 0.55));
    QVERIFY(!slider->isDragging());
    QVERIFY(matchesSeeThrough(w, slider));
}

// The slider keeps what lies behind it: once the cell's face is painted
// anew in another colour, a new value shows the face as it is now.
void TestMixerFrames::theFaceBehindIsShownAsItIsNow()
{
    test::ShellWindow w;
    QVERIFY(w.show(kMixer));
    QVERIFY(w.connect());
    NeumorphicSlider* slider = shownSlider(w, 1, 2);
    QVERIFY(slider);
    NeumorphicSurface* face = surfaceBehind(slider);
    QVERIFY(face);
    QVERIFY(test::waitForQuietPaints(&w.root));
    const QString address = QStringLiteral("/send/1/pip/2/alpha");
    w.sim.push(address, {0.3f});
    QTRY_COMPARE(float(slider->value()), 30.0f);
    QVERIFY(matchesSeeThrough(w, slider));

    const int remakes = face->pictureRemakes();
    face->setColor(QColor(0x3A, 0x33, 0x2C));
    QVERIFY(test::waitForQuietPaints(&w.root));
    for (const float alpha : {0.6f, 0.64f}) {
        w.sim.push(address, {alpha});
        QTRY_COMPARE(float(slider->value()), alpha * 100);
        QVERIFY(test::waitForFrame(slider));
        QVERIFY2(matchesSeeThrough(w, slider), qPrintable(QString::number(alpha)));
    }
    // The face's picture was made again for the new colour.
    QCOMPARE_GT(face->pictureRemakes(), remakes);
}

QTEST_MAIN(TestMixerFrames)
#include "tst_mixer_frames.moc"
