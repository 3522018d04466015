/*
 * Drives a NeumorphicSlider with pointer events and checks the callbacks, value, drag state and
 * pixels that result. Most tests build a Rig, whose slider appends each reported value to a list,
 * and aim at points that at() computes along the slot. Mouse steps go through the shared pointer
 * helpers; finger steps use QTest's touch sequences and need a shown window. The repaint test does
 * without a Rig: it puts the slider in a host window, logs paint events through a filter and
 * compares two screen grabs.
 */
#include "app/controls/inputs/neumorphic_slider.h"
#include "tests/support/pointer_input.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <memory>

using namespace velto;

Q_DECLARE_METATYPE(velto::SliderAxis)

namespace {

// A slider with a recording owner.
struct Rig {
    // Declared before the slider, so it is destroyed after it and the callback can't write to a
    // dead list.
    QList<double> calls;
    std::unique_ptr<NeumorphicSlider> slider;

    explicit Rig(NeumorphicSliderConfig config)
    {
        // Replaces any callback the config came with. It captures this Rig's address, so a Rig
        // must stay where it was built.
        config.onChanged = [this](double v) { calls << v; };
        slider = std::make_unique<NeumorphicSlider>(std::move(config));
    }

    // Mouse events with sub-pixel positions, which QTest cannot make.
    void press(QPointF pos) { test::press(slider.get(), pos); }
    void move(QPointF pos) { test::sendMouse(slider.get(), QEvent::MouseMove, pos); }
    void release(QPointF pos) { test::release(slider.get(), pos); }
    // The double-click event alone; a test sends what comes around it.
    void doubleClick(QPointF pos) { test::sendMouse(slider.get(), QEvent::MouseButtonDblClick, pos); }
    void doubleTap(QPointF pos) { test::doubleTap(slider.get(), pos); }
};

// The thumb's centre travels 400 - 36 = 364 px, from x = 18 to x = 382, so a value v sits at 18 +
// 364 v. The starting 0.3 is neither the default nor an end, which lets a test tell the three
// apart.
NeumorphicSliderConfig crossfader(double value = 0.3)
{
    return {.min = 0, .max = 1, .value = value, .onChanged = {}, .defaultValue = 0.5, .axis = SliderAxis::horizontal,
            .length = 400, .trackThickness = 14, .thumbLength = 36};
}

// Travel is 200 - 24 = 176 px and runs upwards: 100 sits at y = 12, 0 at y = 188, and one unit is
// 1.76 px. The default value is also the maximum here.
NeumorphicSliderConfig fader(double value = 30)
{
    return {.min = 0, .max = 100, .value = value, .onChanged = {}, .defaultValue = 100, .axis = SliderAxis::vertical,
            .length = 200, .trackThickness = 8, .thumbLength = 24};
}

// A point on the slot's centre line at `along` (x, or y from the top).
QPointF at(const Rig& rig, double along)
{
    // Reads the size at the time of the call, so a slider sized by a layout must be laid out
    // before a point is asked for.
    const QSize s = rig.slider->size();
    return rig.slider->config().axis == SliderAxis::vertical ? QPointF(s.width() / 2.0, along)
                                                             : QPointF(along, s.height() / 2.0);
}

// Every paint event a widget gets, and the region it was asked to paint.
class SliderPaintLog : public QObject {
public:
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // Adds to the region instead of replacing it, so an update split over several paint
            // events is measured as a whole.
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        // False lets the event through to the slider; it must really paint, since the test goes on
        // to compare the screen.
        return false;
    }
};

// Hands out the paints that updates asked for.
void flushSliderPaints()
{
    // An update() only schedules a paint, so a log read before the queue and the event loop have
    // had a turn would miss it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs the private slots in order and calls a test once per row of the slot with the same
// name plus "_data".
class SliderTest : public QObject {
    Q_OBJECT
private slots:
    void pressJumpsToPointer_data();
    void pressJumpsToPointer();
    void dragMovesByPointerTravel_data();
    void dragMovesByPointerTravel();
    void dragPastTheEndsStaysQuiet();
    void doubleTapAlwaysCallsBack_data();
    void doubleTapAlwaysCallsBack();
    void doubleTapThatDragsIsNoDoubleTap();
    void touchDoubleTap();
    void secondPointerIsIgnored();
    void ownerRebuildWaitsForRelease();
    void noTravelIgnoresPress_data();
    void noTravelIgnoresPress();
    void horizontalTakesLayoutWidth();
    void fillIsAmberWhileHeld();
    void valueRepaintsOnlyWhatMoved_data();
    void valueRepaintsOnlyWhatMoved();
};

// The middle rows show the mapping: (200 - 18) / 364 = 0.5 for the crossfader and (188 - 100) /
// 176 * 100 = 50 for the fader. Presses within half a thumb of an end, such as x = 5, clamp to
// that end's value.
void SliderTest::pressJumpsToPointer_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<double>("along");
    QTest::addColumn<double>("expected");
    QTest::newRow("crossfader x=18 is 0") << false << 18.0 << 0.0;
    QTest::newRow("crossfader x=382 is 1") << false << 382.0 << 1.0;
    QTest::newRow("crossfader x=200 is 0.5") << false << 200.0 << 0.5;
    QTest::newRow("crossfader x=5 clamps to 0") << false << 5.0 << 0.0;
    QTest::newRow("crossfader x=399 clamps to 1") << false << 399.0 << 1.0;
    QTest::newRow("fader y=12 is 100") << true << 12.0 << 100.0;
    QTest::newRow("fader y=0 is 100") << true << 0.0 << 100.0;
    QTest::newRow("fader y=100 is 50") << true << 100.0 << 50.0;
    QTest::newRow("fader y=188 is 0") << true << 188.0 << 0.0;
    QTest::newRow("fader y=200 is 0") << true << 200.0 << 0.0;
}

void SliderTest::pressJumpsToPointer()
{
    QFETCH(bool, vertical);
    QFETCH(double, along);
    QFETCH(double, expected);
    Rig rig(vertical ? fader() : crossfader());
    rig.press(at(rig, along));
    // Comparing the whole list also proves that the press called once, not just that the last
    // value is right.
    QCOMPARE(rig.calls, QList<double>{expected});
    QCOMPARE(rig.slider->value(), expected);
    QVERIFY(rig.slider->isDragging());
    // The thumb's centre sits under the pointer wherever the pointer can reach.
    const SliderTrack t = rig.slider->track();
    // For the press at x = 5 the clamp gives 18, which is the thumb's centre at value 0; for x =
    // 200 both sides are 200.
    QCOMPARE(t.thumbCentre(expected), std::clamp(along, 0.5 * t.thumbLength, t.length - 0.5 * t.thumbLength));
    rig.release(at(rig, along));
    QVERIFY(!rig.slider->isDragging());
    // Letting go where the press landed must add no second call.
    QCOMPARE(rig.calls.size(), 1);
}

// Each path starts at the middle of the travel, so the press sets 50 or 0.5 and the moves add to
// that. For the fader, 17.6 / 176 * 100 = 10; for the crossfader, 36.4 / 364 = 0.1.
void SliderTest::dragMovesByPointerTravel_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QList<double>>("path");  // press, then each move, along the axis
    QTest::addColumn<double>("expected");
    QTest::newRow("fader down 17.6 px lowers by 10") << true << QList<double>{100, 117.6} << 40.0;
    QTest::newRow("fader up 17.6 px raises by 10") << true << QList<double>{100, 82.4} << 60.0;
    QTest::newRow("crossfader right 36.4 px raises by 0.1") << false << QList<double>{200, 236.4} << 0.6;
    QTest::newRow("crossfader left 36.4 px lowers by 0.1") << false << QList<double>{200, 163.6} << 0.4;
    // Relative: coming back from beyond the end moves at once, although the
    // pointer is still past the slot's end.
    QTest::newRow("crossfader back from beyond the end") << false << QList<double>{200, 600, 563.6} << 0.9;
}

void SliderTest::dragMovesByPointerTravel()
{
    QFETCH(bool, vertical);
    QFETCH(QList<double>, path);
    QFETCH(double, expected);
    Rig rig(vertical ? fader() : crossfader());
    rig.press(at(rig, path.first()));
    // In the last row the press gives 0.5, the move to 600 stops at 1, and 36.4 px back gives 0.9.
    // Mapping the pointer's position directly would leave it at 1, since 563.6 is still beyond
    // 382.
    for (qsizetype i = 1; i < path.size(); ++i)
        rig.move(at(rig, path[i]));
    // The expected values are decimal fractions reached by adding and dividing doubles, so they
    // are compared with a tolerance.
    QVERIFY(qAbs(rig.slider->value() - expected) < 1e-9);
    QVERIFY(qAbs(rig.calls.last() - expected) < 1e-9);
}

void SliderTest::dragPastTheEndsStaysQuiet()
{
    Rig rig(crossfader());
    rig.press(at(rig, 300));
    // The press at 300 gives 282 / 364, about 0.77; 200 px more would add about 0.55, so the value
    // stops at 1.
    rig.move(at(rig, 500));
    QCOMPARE(rig.slider->value(), 1.0);
    // The count is taken once the value sits at the end. Further outward moves leave the value as
    // it is and so must not call.
    const qsizetype atMax = rig.calls.size();
    rig.move(at(rig, 700));
    rig.move(at(rig, 900));
    QCOMPARE(rig.calls.size(), atMax);
    rig.move(at(rig, -800));
    QCOMPARE(rig.slider->value(), 0.0);
    const qsizetype atMin = rig.calls.size();
    rig.move(at(rig, -900));
    QCOMPARE(rig.calls.size(), atMin);
    // Checks the reported values as well as the final one, so an overshoot that was corrected
    // later would still show.
    for (double v : rig.calls)
        QVERIFY(v >= 0.0 && v <= 1.0);
}

void SliderTest::doubleTapAlwaysCallsBack_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("tapAt");
    QTest::addColumn<bool>("pressBeforeDoubleClick");  // a platform that also sends the second press
    QTest::newRow("tap elsewhere, as Qt sends it") << 0.3 << 100.0 << false;
    QTest::newRow("tap elsewhere, press then double-click event") << 0.3 << 100.0 << true;
    // The presses jump to the default's own position: only the double tap calls.
    QTest::newRow("already at the default, tapped on it") << 0.5 << 200.0 << false;
    QTest::newRow("tapped at the end") << 0.5 << 399.0 << true;
}

void SliderTest::doubleTapAlwaysCallsBack()
{
    QFETCH(double, start);
    QFETCH(double, tapAt);
    QFETCH(bool, pressBeforeDoubleClick);
    Rig rig(crossfader(start));
    const QPointF p = at(rig, tapAt);
    // Qt replaces the second press of a double click with the double-click event. This branch
    // sends both, and the slider has to end on the default either way.
    if (pressBeforeDoubleClick) {
        rig.press(p);
        rig.release(p);
        rig.press(p);
        rig.doubleClick(p);
        rig.release(p);
    } else {
        rig.doubleTap(p);
    }
    // Guards the last() below, which must not be called on an empty list.
    QVERIFY(!rig.calls.isEmpty());
    QCOMPARE(rig.calls.last(), 0.5);
    QCOMPARE(rig.slider->value(), 0.5);
    QVERIFY(!rig.slider->isDragging());
    // Here the presses land on the value already set and report nothing. The single 0.5 therefore
    // comes from the double tap, which calls even though the value does not change.
    if (start == 0.5 && tapAt == 200.0)
        QCOMPARE(rig.calls, QList<double>{0.5});
}

void SliderTest::doubleTapThatDragsIsNoDoubleTap()
{
    Rig rig(crossfader());
    const QPointF p = at(rig, 100);
    rig.press(p);
    rig.release(p);
    // Stands for the second press. The 36.4 px of travel before the release is what turns this
    // from a double tap into a drag.
    rig.doubleClick(p);
    rig.move(at(rig, 136.4));
    rig.release(at(rig, 136.4));
    // The second press jumped to 100 and dragged on by 0.1; no default.
    QVERIFY(qAbs(rig.slider->value() - (82.0 / 364 + 0.1)) < 1e-9);
    // The presses and the drag give about 0.225 and 0.325, so a 0.5 in the list could only be the
    // default.
    QVERIFY(!rig.calls.contains(0.5));
}

void SliderTest::touchDoubleTap()
{
    // Ours to delete, after the slider that saw it.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* screen = device.get();
    Rig rig(crossfader());
    rig.slider->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.slider.get()));
    // QTest's touch calls take whole pixels, so the point is rounded.
    const QPoint p = at(rig, 100).toPoint();
    // Both taps use finger 0 at one point, and no double-click event is sent by the test: the
    // touches alone must bring back the default.
    QTest::touchEvent(rig.slider.get(), screen).press(0, p);
    QTest::touchEvent(rig.slider.get(), screen).release(0, p);
    QTest::touchEvent(rig.slider.get(), screen).press(0, p);
    QTest::touchEvent(rig.slider.get(), screen).release(0, p);
    QCOMPARE(rig.calls.last(), 0.5);
    QCOMPARE(rig.slider->value(), 0.5);
}

void SliderTest::secondPointerIsIgnored()
{
    // Ours to delete, after the slider that saw it.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* screen = device.get();
    Rig rig(crossfader());
    rig.slider->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.slider.get()));
    auto* s = rig.slider.get();
    const int y = s->height() / 2;

    QTest::touchEvent(s, screen).press(0, QPoint(200, y));
    QCOMPARE(rig.calls, QList<double>{0.5});
    // A second finger neither jumps nor drags, and its lifting ends nothing.
    QTest::touchEvent(s, screen).stationary(0).press(1, QPoint(300, y));
    QTest::touchEvent(s, screen).stationary(0).move(1, QPoint(350, y));
    QTest::touchEvent(s, screen).stationary(0).release(1, QPoint(350, y));
    QCOMPARE(rig.calls, QList<double>{0.5});
    QVERIFY(s->isDragging());
    // Finger 0 still holds the drag: 182 px from its press at 200 is half the travel, so 0.5 rises
    // to 1.
    QTest::touchEvent(s, screen).move(0, QPoint(382, y));
    QCOMPARE(rig.calls.last(), 1.0);
    QTest::touchEvent(s, screen).release(0, QPoint(382, y));
    QVERIFY(!s->isDragging());

    // Another mouse button while the left one holds the slider.
    rig.calls.clear();
    // The finger left the value at 1, so this press changes it and gives the one call expected
    // below.
    rig.press(at(rig, 200));
    // The last argument is the set of buttons down: both during the right press, the left alone
    // after the right release.
    test::sendOtherButton(s, QEvent::MouseButtonPress, at(rig, 50), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    test::sendOtherButton(s, QEvent::MouseButtonRelease, at(rig, 50), Qt::RightButton, Qt::LeftButton);
    // A jump to x = 50 would have added about 0.09 to the list.
    QCOMPARE(rig.calls, QList<double>{0.5});
    QVERIFY(s->isDragging());
    rig.release(at(rig, 200));
}

void SliderTest::ownerRebuildWaitsForRelease()
{
    Rig rig(crossfader());
    rig.press(at(rig, 200));
    auto config = crossfader(0.9);
    // crossfader() leaves the callback empty; carrying it over keeps the recorder attached, so the
    // final check on calls still means something.
    config.onChanged = rig.slider->config().onChanged;
    // The slider is held, so the new 0.9 must not pull the value from under the pointer.
    rig.slider->setConfig(config);
    QCOMPARE(rig.slider->value(), 0.5);
    rig.release(at(rig, 200));
    // The value refused during the drag is not applied at release either; the owner has to set it
    // again.
    QCOMPARE(rig.slider->value(), 0.5);
    rig.slider->setConfig(config);
    QCOMPARE(rig.slider->value(), 0.9);
    // The list holds the press alone: a value set through setConfig is not reported back to the
    // owner.
    QCOMPARE(rig.calls, QList<double>{0.5});
}

// The travel is length minus thumb, here 0 and -16, so no position along the slot can be mapped to
// a value.
void SliderTest::noTravelIgnoresPress_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("thumb");
    QTest::newRow("slot as long as the thumb") << 36.0 << 36.0;
    QTest::newRow("slot shorter than the thumb") << 20.0 << 36.0;
}

void SliderTest::noTravelIgnoresPress()
{
    QFETCH(double, length);
    QFETCH(double, thumb);
    auto config = crossfader();
    config.length = length;
    config.thumbLength = thumb;
    Rig rig(config);
    const QPointF p = at(rig, length / 2);
    rig.press(p);
    rig.move(p + QPointF(10, 0));
    rig.release(p);
    // The double click is tried too: without travel even the jump to the default is refused, and
    // the value stays 0.3.
    rig.doubleClick(p);
    rig.release(p);
    QVERIFY(rig.calls.isEmpty());
    QVERIFY(!rig.slider->isDragging());
    QCOMPARE(rig.slider->value(), 0.3);
}

void SliderTest::horizontalTakesLayoutWidth()
{
    auto config = crossfader();
    // With no fixed length, the slider takes what the layout gives, here the holder's full 500 px
    // because the margins are zero.
    config.length.reset();
    Rig rig(config);
    QWidget holder;
    auto* layout = new QHBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rig.slider.get());
    holder.resize(500, 100);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    QCOMPARE(rig.slider->length(), 500.0);
    // Across the slot the size stays the track thickness plus 44, although the holder is 100 px
    // high.
    QCOMPARE(rig.slider->height(), 14 + 44);
    // With 500 px the thumb's centre ends at 500 - 18 = 482, so this press has to give the
    // maximum.
    rig.press(at(rig, 482));
    QCOMPARE(rig.calls, QList<double>{1.0});
    rig.release(at(rig, 482));
    layout->removeWidget(rig.slider.get());
    // The layout made the holder the slider's parent. The holder is destroyed before the Rig and
    // would delete the slider, which the Rig's unique_ptr would then delete again; unparenting
    // leaves one owner.
    rig.slider->setParent(nullptr);
}

void SliderTest::fillIsAmberWhileHeld()
{
    Rig rig(crossfader());
    // Between the graduation marks at 40 and 80, on the slot's centre line.
    auto fillAt50 = [&rig] { return rig.slider->grab().toImage().pixelColor(50, rig.slider->height() / 2); };
    // Value 1 puts the thumb at the far end, so the sample at x = 50 shows fill and not thumb.
    rig.press(at(rig, 382));
    const QColor held = fillAt50();
    QVERIFY2(held.red() - held.blue() > 120, qPrintable(held.name()));
    rig.release(at(rig, 382));
    const QColor idle = fillAt50();
    // Once released the fill must be bright and close to grey, with red and blue nearly equal.
    QVERIFY2(qAbs(idle.red() - idle.blue()) < 10 && idle.red() > 200, qPrintable(idle.name()));
}

// The same-value rows move nothing. The fader's step moves the thumb 2.5 * 1.76 = 4.4 px and the
// crossfader's 3.64 px, while the rows to an end cover long stretches.
void SliderTest::valueRepaintsOnlyWhatMoved_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("fader, the value shown") << true << 30.0 << 30.0;
    QTest::newRow("fader, a step") << true << 30.0 << 32.5;
    QTest::newRow("fader, to the top") << true << 30.0 << 100.0;
    QTest::newRow("fader, to the bottom") << true << 30.0 << 0.0;
    QTest::newRow("crossfader, the value shown") << false << 0.3 << 0.3;
    QTest::newRow("crossfader, a step") << false << 0.3 << 0.31;
    QTest::newRow("crossfader, to the far end") << false << 0.3 << 1.0;
}

// An owner that rebuilds the config for every device value, as the mixer's
// cells do: the value shown costs no paint, a new one repaints only the
// slot between the thumb's old and new place, and the window then shows
// what a full repaint shows.
void SliderTest::valueRepaintsOnlyWhatMoved()
{
    QFETCH(bool, vertical);
    QFETCH(double, from);
    QFETCH(double, to);
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, QColor(0x2C, 0x2C, 0x2E));
    host.setPalette(pal);
    auto* slider = new NeumorphicSlider(vertical ? fader(from) : crossfader(from), &host);
    // An offset from the host's corner with the same margin on the far sides, so the grabs also
    // cover the surroundings of the slider.
    slider->move(13, 11);
    host.resize(slider->width() + 26, slider->height() + 22);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Gets the first paints out of the way before the log is attached; otherwise they would be
    // counted as the work of setConfig.
    flushSliderPaints();

    SliderPaintLog log;
    slider->installEventFilter(&log);
    NeumorphicSliderConfig c = slider->config();
    c.value = to;
    slider->setConfig(c);
    flushSliderPaints();
    // Detached before the grabs and the full repaint, so the log holds what setConfig caused and
    // nothing else.
    slider->removeEventFilter(&log);

    const SliderTrack t = slider->track();
    const double moved = std::abs(t.normalized(to) - t.normalized(from)) * (t.length - t.thumbLength);
    // An exact comparison works because these rows use the same number for both values, which
    // makes the difference exactly 0.
    if (moved == 0) {
        QCOMPARE(log.paints, 0);
        return;
    }
    QVERIFY(log.paints > 0);
    const QRect box = log.painted.boundingRect();
    // Only the extent along the slot is limited. The fader's step may cover 4.4 + 24 + 40 = 68.4
    // of its 200 px, so a full repaint would fail.
    const int along = vertical ? box.height() : box.width();
    // The thumb and its shadow at both places, and the slot between.
    QVERIFY2(along <= moved + slider->config().thumbLength + 40,
             qPrintable(QStringLiteral("%1 px repainted along the slot for a move of %2").arg(along).arg(moved)));

    // Taken from the screen and before the repaint: host.grab() would draw everything afresh and
    // hide pixels that the partial update left stale.
    const QImage shown = host.screen()->grabWindow(host.winId()).toImage();
    host.repaint();
    const QImage full = host.screen()->grabWindow(host.winId()).toImage();
    // Two failed grabs would both be null and compare equal, so this has to be checked first.
    QVERIFY(!full.isNull());
    QCOMPARE(shown, full);
}

QTEST_MAIN(SliderTest)
#include "tst_slider.moc"
