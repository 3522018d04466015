// The knob's drag bar: where it goes, what its scale and range texts show,
// when it comes and goes, and the address row that copies the address.
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/controls/knob/knob_drag_bar.h"
#include "app/controls/knob/knob_drag_bar_overlay.h"
#include "app/controls/knob/knob_value_editor.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/controls/dialogs/app_alert_bar.h"
#include "tests/support/pointer_input.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace velto;

namespace {

// Fields not set here keep their defaults; tests that need a label or an address add them before
// building the fixture.
RotaryKnobConfig knobConfig(double min, double max, double value, const char* format)
{
    RotaryKnobConfig c;
    c.min = min;
    c.max = max;
    c.value = value;
    c.format = QString::fromLatin1(format);
    return c;
}

// A knob placed in a shown window, driven with window-coordinate events.
struct BarFixture {
    // The window must be declared before the knob, because the knob's initialiser uses it as
    // parent. It owns the knob, and the QPointer turns null if a test deletes the knob earlier.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPointer<RotaryKnob> knob;

    BarFixture(RotaryKnobConfig config, QPoint at, QSize windowSize = {1200, 800})
        : knob(new RotaryKnob(std::move(config), window.get()))
    {
        window->resize(windowSize);
        knob->move(at);
        // There is no layout in the window, so the knob gets its size by hand; later checks
        // compare the overlay with this size.
        knob->resize(knob->sizeHint());
        window->show();
    }
    // Separate from the constructor so that the test can put QVERIFY around the wait and stop if
    // the window never appears.
    bool ready() { return QTest::qWaitForWindowExposed(window.get()); }

    void send(QWidget* target, QEvent::Type type, QPointF local) { test::sendMouse(target, type, local); }
    // A point 4 px below the middle of the knob's top edge, in the knob's own coordinates.
    QPointF grip() const { return {knob->width() / 2.0, 4.0}; }
    void press() { send(knob, QEvent::MouseButtonPress, grip()); }
    // The distance counts from the grip and not from the last move: moveBy(20) followed by
    // moveBy(100) is 100 px of travel in total.
    void moveBy(double dx) { send(knob, QEvent::MouseMove, grip() + QPointF(dx, 0)); }
    void release(double dx) { send(knob, QEvent::MouseButtonRelease, grip() + QPointF(dx, 0)); }
    void doubleTap() { test::doubleTap(knob, grip()); }
    // Bars still in the window once pending deletions have run.
    int barsLeft()
    {
        // A widget dropped with deleteLater() stays a child of the window until its DeferredDelete
        // event runs. Naming that event type runs it now, without going back to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(window->findChildren<KnobDragBar*>().size());
    }
};

// The first row, from the top, holding opaque white (a caption's core), of
// the widget drawn without any background.
int firstWhiteRow(QWidget* w)
{
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the image transparent where nothing is
    // drawn, so a light background can't pass for the caption.
    w->render(&img, {}, {}, QWidget::DrawChildren);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            // The thresholds pass over the soft edges of the letters, which are partly
            // transparent.
            if (qAlpha(px) > 200 && qRed(px) > 200 && qGreen(px) > 200 && qBlue(px) > 200)
                return y;
        }
    }
    // No white found. A caller has to rule this out before it subtracts rows.
    return -1;
}

} // namespace

class TestKnobDragBar : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void rangeTexts_data();
    void rangeTexts();
    void scaleFill_data();
    void scaleFill();
    void scaleNotches();
    void backgroundJoinsKnobAndBar_data();
    void backgroundJoinsKnobAndBar();

    void dragShowsTheBarAndPanEndRemovesIt();
    void pinnedBarOutlivesAPan();
    void nearTheBottomTheBarGoesAbove();
    void addressRowCopies_data();
    void addressRowCopies();
    void copyCaptionSitsFourPixelsLower();
    void disposedKnobTakesItsBar();
};

// For the first row the knob's centre is 300 + 33 = 333, so a 400-px bar starts at 133, and its
// top is 100 + 80 + 4 = 184. Above the knob the top is 700 - 64 = 636. The other rows show the
// 8-px margins winning: 60 - 64 = -4 becomes 8, and at the right 1200 - 400 - 8 = 792.
void TestKnobDragBar::placement_data()
{
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<bool>("below");

    // 66-px knobs with an 80-px box (knob and caption).
    QTest::newRow("middle: below, centred") << QRectF(300, 100, 66, 80) << QSizeF(1200, 800) << 133.0 << 184.0
                                            << true;
    QTest::newRow("near the bottom: above, 64 over the knob")
        << QRectF(300, 700, 66, 80) << QSizeF(1200, 800) << 133.0 << 636.0 << false;
    QTest::newRow("near the right edge: left edge at W - 408")
        << QRectF(1150, 100, 66, 80) << QSizeF(1200, 800) << 792.0 << 184.0 << true;
    QTest::newRow("near the left edge: 8 px in") << QRectF(0, 100, 66, 80) << QSizeF(1200, 800) << 8.0 << 184.0
                                                 << true;
    QTest::newRow("no room below or above: kept 8 px from the top")
        << QRectF(300, 60, 66, 80) << QSizeF(1200, 200) << 133.0 << 8.0 << false;
    QTest::newRow("narrower than 416: pinned to the left margin")
        << QRectF(100, 100, 66, 80) << QSizeF(300, 800) << 8.0 << 184.0 << true;
    QTest::newRow("lower than 136: pinned to the top margin")
        << QRectF(100, 10, 66, 80) << QSizeF(1200, 100) << 8.0 << 8.0 << false;
}

void TestKnobDragBar::placement()
{
    QFETCH(QRectF, box);
    QFETCH(QSizeF, window);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(bool, below);

    const DragBarPlacement p = placeDragBar(box, 66, window);
    QCOMPARE(p.barLeft, left);
    QCOMPARE(p.barTop, top);
    QCOMPARE(p.below, below);
    // The centre comes from the 66-px knob at the top of the box, not from the middle of the 80-px
    // box, which includes the caption.
    QCOMPARE(p.centreX, box.left() + 33);
    QCOMPARE(p.centreY, box.top() + 33);
    // The address row lies on the far side of the bar from the knob: at 184 + 52 = 236 in the
    // first row, and at 636 - 16 = 620 when the bar is above.
    QCOMPARE(p.addressRect().top(), below ? top + 52 : top - 16);
}

// Both texts come out equally long, the shorter one padded in front. For 0 to 100 with one
// decimal, "100.0" has five characters, so "0.0" gets two spaces; with a forced sign, "-1.00" and
// "+1.00" already match.
void TestKnobDragBar::rangeTexts_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("minText");
    QTest::addColumn<QString>("maxText");

    QTest::newRow("-50..50 %.0f") << -50.0 << 50.0 << "%.0f" << false << "-50" << " 50";
    QTest::newRow("0..100 %.1f pads with spaces") << 0.0 << 100.0 << "%.1f" << false << "  0.0" << "100.0";
    QTest::newRow("-1..1 %+.2f") << -1.0 << 1.0 << "%+.2f" << false << "-1.00" << "+1.00";
    QTest::newRow("0..4095 integer %d") << 0.0 << 4095.0 << "%d" << true << "   0" << "4095";
    QTest::newRow("integer mode drops the decimals of %.2f") << 0.0 << 10.0 << "%.2f" << true << " 0" << "10";
}

void TestKnobDragBar::rangeTexts()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, format);
    QFETCH(bool, integer);
    QFETCH(QString, minText);
    QFETCH(QString, maxText);

    KnobValueModel model;
    model.setRange(min, max);
    model.setFormat(format);
    model.setInteger(integer);
    // The bar is never shown: its texts must be ready as soon as the state is set.
    KnobDragBar bar;
    bar.setState(model, false, {});
    QCOMPARE(bar.minText(), minText);
    QCOMPARE(bar.maxText(), maxText);
}

// The maximum is 1 in all rows. On -1..1 the value 0.5 is at 0.75 * 376 = 282, so the fill runs
// from 188 to 282, with 275 inside it and 300 outside. The value -0.5 is at 94: a bipolar fill
// covers 94 to 188, a unipolar one 0 to 94.
void TestKnobDragBar::scaleFill_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("bipolar");
    QTest::addColumn<QList<int>>("amberAt");
    QTest::addColumn<QList<int>>("darkAt");

    // 376 px wide; on -1..1 the zero line is at 188.
    QTest::newRow("0..1 at 0.5 fills from the left") << 0.0 << 0.5 << false << QList<int>{10, 180}
                                                     << QList<int>{200, 370};
    QTest::newRow("bipolar at 0.5 fills from zero upwards") << -1.0 << 0.5 << true << QList<int>{200, 275}
                                                            << QList<int>{20, 170, 300};
    QTest::newRow("bipolar at -0.5 fills from zero downwards") << -1.0 << -0.5 << true << QList<int>{100, 180}
                                                               << QList<int>{80, 200, 300};
    QTest::newRow("unipolar -1..1 at -0.5 fills from the left") << -1.0 << -0.5 << false << QList<int>{10, 90}
                                                                << QList<int>{100, 200};
}

void TestKnobDragBar::scaleFill()
{
    QFETCH(double, min);
    QFETCH(double, value);
    QFETCH(bool, bipolar);
    QFETCH(QList<int>, amberAt);
    QFETCH(QList<int>, darkAt);

    DragBarScalePainter scale;
    scale.min = min;
    scale.max = 1.0;
    // The painter takes the position as a fraction of the range: 0.5 on -1..1 is 1.5 / 2 = 0.75.
    scale.position = (value - min) / (1.0 - min);
    scale.bipolar = bipolar;
    QImage img(376, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // Leaves 6 rows free above the bar for what rises over it, so the image row 14 sampled below
    // is row 8 of the scale.
    p.translate(0, 6);
    scale.paint(p);
    p.end();

    for (int x : amberAt) {
        // Amber is told by strong red with little blue; the unfilled track is dark, so low red is
        // enough to recognise it.
        const QRgb px = img.pixel(x, 14);
        QVERIFY2(qRed(px) > 180 && qBlue(px) < 90, qPrintable(QStringLiteral("no fill at %1").arg(x)));
    }
    for (int x : darkAt) {
        const QRgb px = img.pixel(x, 14);
        QVERIFY2(qRed(px) < 60, qPrintable(QStringLiteral("fill at %1").arg(x)));
    }
    // The zero line only on a bipolar scale.
    const QRgb zero = img.pixel(188, 14);
    // The comparison works in both directions: the line's exact red must be there on a bipolar
    // scale and must not be there on a unipolar one.
    QCOMPARE(qRed(zero) == 0x9E, bipolar);
}

void TestKnobDragBar::scaleNotches()
{
    // Points at 0.5 and 1.5 on 0..1: only the one on the range rises above the bar.
    DragBarScalePainter scale;
    // The range is left at the painter's default. The point at 0.5 lands at 0.5 * 376 = 188, while
    // 1.5 lies outside.
    scale.snapPoints = {0.5, 1.5};
    QImage img(376, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.translate(0, 6);
    scale.paint(p);
    p.end();
    // 2.5 px above the bar: the notch is there, the bevel is not.
    QVERIFY(qAlpha(img.pixel(188, 3)) > 100);
    QCOMPARE(qAlpha(img.pixel(100, 3)), 0);
    // Near the right end nothing may rise either: a point beyond the range is left out, not pushed
    // onto the end.
    QCOMPARE(qAlpha(img.pixel(370, 3)), 0);
}

void TestKnobDragBar::backgroundJoinsKnobAndBar_data()
{
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<bool>("below");
    QTest::newRow("bar below") << QRectF(300, 100, 66, 80) << true;
    QTest::newRow("bar above") << QRectF(300, 700, 66, 80) << false;
}

void TestKnobDragBar::backgroundJoinsKnobAndBar()
{
    QFETCH(QRectF, box);
    QFETCH(bool, below);
    // The same placement code feeds the background here as in the placement test, so the outline
    // is checked against real bar positions.
    KnobDragBackgroundPainter background{placeDragBar(box, 66, QSizeF(1200, 800))};
    const DragBarPlacement& pl = background.placement;
    QCOMPARE(pl.below, below);
    const QPainterPath path = background.outline();
    // The knob's radius of 33 plus 24 gives a circle of radius 57 around the knob's centre.
    const double rho = 33 + 24;

    QVERIFY(path.contains(QPointF(pl.centreX, pl.centreY)));
    QVERIFY(path.contains(pl.barRect().center()));
    // The circle reaches 24 past the knob, on the side away from the bar too.
    const double away = below ? -1.0 : 1.0;
    // The two checks bracket the edge 2 px to either side: 55 px from the centre is inside, 59 px
    // is outside. This keeps them clear of rounding in the curve.
    QVERIFY(path.contains(QPointF(pl.centreX, pl.centreY + away * (rho - 2))));
    QVERIFY(!path.contains(QPointF(pl.centreX, pl.centreY + away * (rho + 2))));
    // Beside the knob, away from the bar, is outside.
    QVERIFY(!path.contains(QPointF(pl.centreX + rho + 10, pl.centreY + away * 10)));
    // The padded rectangle runs 16 past the bar.
    QVERIFY(path.contains(QPointF(pl.barLeft - 14, pl.barTop + 30)));
    // With the padding of 16, a point 14 px left of the bar is inside and one 18 px left is
    // outside.
    QVERIFY(!path.contains(QPointF(pl.barLeft - 18, pl.barTop + 30)));
}

void TestKnobDragBar::dragShowsTheBarAndPanEndRemovesIt()
{
    BarFixture f(knobConfig(0, 100, 50, "%.1f"), {300, 100});
    QVERIFY(f.ready());
    f.press();
    // Two pixels are too little to count as a pan, so no bar may appear yet.
    f.moveBy(2);
    QVERIFY(!f.knob->dragBar());
    // 20 px raise the position from 0.5 to 0.55, so the whole range takes 400 px of travel.
    f.moveBy(20);
    KnobDragOverlay* overlay = f.knob->dragBar();
    QVERIFY(overlay);
    // The overlay's geometry is in window coordinates, so the bar's widget can be compared
    // directly with the placement.
    QCOMPARE(overlay->bar()->geometry().topLeft(), overlay->placement().barRect().topLeft().toPoint());
    QCOMPARE(overlay->placement().knobBox, QRectF(QPointF(300, 100), QSizeF(f.knob->size())));
    QCOMPARE(overlay->bar()->scale().position, 0.55);
    // This config has no address, so no row is made for one.
    QVERIFY(!overlay->addressRow());

    // The bar follows the value; the copy's editor shows it too.
    f.moveBy(100);
    // 100 px from the press are a quarter of the range: 0.5 + 0.25 = 0.75.
    QCOMPARE(f.knob->dragBar()->bar()->scale().position, 0.75);
    // The editor fills up with zeros to the width of "100.0", where the range texts use spaces.
    QCOMPARE(f.knob->dragBar()->editor()->field()->text(), QStringLiteral("075.0"));

    f.release(100);
    // The knob lets go of the overlay at the release itself; the count after it checks that the
    // bar's widget goes too once deferred deletions have run.
    QVERIFY(!f.knob->dragBar());
    QCOMPARE(f.barsLeft(), 0);
}

void TestKnobDragBar::pinnedBarOutlivesAPan()
{
    BarFixture f(knobConfig(0, 100, 50, "%.1f"), {300, 100});
    QVERIFY(f.ready());
    // The double tap pins the knob, which brings up the bar without a drag.
    f.doubleTap();
    QVERIFY(f.knob->isPinned());
    QVERIFY(f.knob->dragBar());
    f.press();
    f.moveBy(40);
    // After this release the bar must stay because the knob is pinned; an unpinned knob loses it
    // here. The 40 px moved the value by 40 / 400 = 0.1, to 0.6.
    f.release(40);
    QVERIFY(f.knob->dragBar());
    QCOMPARE(f.knob->dragBar()->bar()->scale().position, 0.6);
    // A second double tap unpins the knob, and that removes the bar.
    f.doubleTap();
    QVERIFY(!f.knob->dragBar());
    QCOMPARE(f.barsLeft(), 0);
}

void TestKnobDragBar::nearTheBottomTheBarGoesAbove()
{
    RotaryKnobConfig config = knobConfig(0, 1, 0.5, "%.2f");
    config.label = QStringLiteral("Gain");
    config.oscAddress = QStringLiteral("/send/1/gain");
    // The knob's top is at 720 in an 800-px window, which leaves no room for the bar underneath.
    BarFixture f(config, {300, 720});
    QVERIFY(f.ready());
    f.doubleTap();
    KnobDragOverlay* overlay = f.knob->dragBar();
    QVERIFY(overlay);
    QVERIFY(!overlay->placement().below);
    // The bar's top is 64 px above the knob's, at 656, and the address row starts another 16 px
    // higher, at 640.
    QCOMPARE(overlay->bar()->y(), 720 - 64);
    QVERIFY(overlay->addressRow());
    QCOMPARE(overlay->addressRow()->geometry(), QRect(overlay->bar()->x(), 720 - 64 - 16, 400, 24));
}

void TestKnobDragBar::addressRowCopies_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("with an address") << "/send/2/shape/pos/x";
    QTest::newRow("without one, a press below the bar copies nothing") << "";
}

void TestKnobDragBar::addressRowCopies()
{
    QFETCH(QString, address);
    RotaryKnobConfig config = knobConfig(0, 1, 0.5, "%.2f");
    config.oscAddress = address;
    BarFixture f(config, {300, 100});
    QVERIFY(f.ready());
    // A known text makes "nothing was copied" something the test can see, and it replaces whatever
    // an earlier row left there.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f.doubleTap();
    KnobDragOverlay* overlay = f.knob->dragBar();
    QVERIFY(overlay);
    // The row exists exactly when the config has an address.
    QCOMPARE(overlay->addressRow() != nullptr, !address.isEmpty());

    // Where the row is, or would be: 4 px under the bar.
    const QPoint at = overlay->placement().addressRect().center().toPoint();
    // Clicks whatever is really at that point. Without a row there may be no child there, and then
    // the window itself takes the click.
    QWidget* target = f.window->childAt(at);
    if (!target)
        target = f.window.get();
    // The point is in window coordinates and the click needs the target's own, hence the mapping.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(f.window.get(), at));

    // The notice is looked up through the window's bar host; a null result means that none was
    // shown.
    AppAlertBar* alert = BottomBarHost::of(f.window.get())->currentBar();
    if (address.isEmpty()) {
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(!alert);
    } else {
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("Copied to clipboard"));
        QCOMPARE(alert->tone(), AppAlertTone::success);
    }
}

void TestKnobDragBar::copyCaptionSitsFourPixelsLower()
{
    RotaryKnobConfig config = knobConfig(0, 1, 0.5, "%.2f");
    // The caption is what firstWhiteRow() looks for, so this test needs a label.
    config.label = QStringLiteral("HUE");
    BarFixture f(config, {300, 100});
    QVERIFY(f.ready());
    f.doubleTap();
    QVERIFY(f.knob->dragBar());
    QWidget* copy = f.knob->dragBar()->knobCopy();
    // The copy covers the knob exactly, so a row number means the same height in both images.
    QCOMPARE(copy->geometry(), QRect(QPoint(300, 100), f.knob->size()));

    const int onKnob = firstWhiteRow(f.knob);
    const int inCopy = firstWhiteRow(copy);
    // Rules out the -1 of a failed search before the difference is taken.
    QVERIFY2(onKnob > 0, qPrintable(QString::number(onKnob)));
    QCOMPARE(inCopy - onKnob, 4);
}

void TestKnobDragBar::disposedKnobTakesItsBar()
{
    BarFixture f(knobConfig(0, 1, 0.5, "%.2f"), {300, 100});
    QVERIFY(f.ready());
    f.doubleTap();
    QVERIFY(f.knob->dragBar());
    // Deleting the knob takes it out of its parent's child list and clears the fixture's QPointer,
    // so the window does not delete it a second time.
    delete f.knob.data();
    QCOMPARE(f.barsLeft(), 0);
    // The editor belongs to the overlay's copy of the knob, so it has to disappear along with the
    // bar.
    QVERIFY(f.window->findChildren<KnobValueEditor*>().isEmpty());
}

QTEST_MAIN(TestKnobDragBar)
#include "tst_knob_drag_bar.moc"
