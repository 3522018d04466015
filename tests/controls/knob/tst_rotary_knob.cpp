// The knob widget under a pointer: the 3 px start, 400 px of travel,
// snapping during a drag, Control, long press and double tap.
#include "app/controls/knob/rotary_knob.h"

#include "app/controls/knob/knob_gesture.h"
#include "app/link/shared_objects.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pointer_input.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <chrono>
#include <cmath>
#include <memory>

using velto::RotaryKnob;
using velto::RotaryKnobConfig;
using velto::SnapConfig;

namespace {

using namespace std::chrono_literals;

// A knob in a window whose root runs on a fake clock, driven by mouse
// events with exact (fractional) positions relative to where the press
// happened.
struct KnobFixture {
    std::shared_ptr<velto::test::FakeClock> clock = std::make_shared<velto::test::FakeClock>();
    // Declared before the knob because members are built in this order and the knob takes the
    // window as its parent.
    std::unique_ptr<QWidget> window;
    // Owned by the window and deleted together with it.
    RotaryKnob* knob;
    // The press point in the knob's own coordinates. Moves and releases are given as offsets from
    // it.
    QPointF origin;

    explicit KnobFixture(RotaryKnobConfig config)
        : window(std::make_unique<QWidget>())
        , knob(new RotaryKnob(std::move(config), window.get()))
        , origin(33, 33)
    {
        (new velto::SharedObjects(window.get()))->provideClock(clock);
        // With the knob at (300, 50), its coordinates differ from the window's, so a test can tell
        // which of the two a signal reports.
        window->resize(800, 200);
        knob->move(300, 50);
    }

    void press() { velto::test::press(knob, origin); }
    // The offset is the whole way from the press, not a step from the last move, so {200, 0} and
    // then {190, 0} means 10 px back.
    void moveBy(QPointF offset, Qt::KeyboardModifiers mods = {})
    {
        velto::test::sendMouse(knob, QEvent::MouseMove, origin + offset, mods);
    }
    // Without an argument the button comes up where it went down, as in a tap. After a drag the
    // tests pass the last offset, so the release adds no movement.
    void release(QPointF offset = {}) { velto::test::release(knob, origin + offset); }
    void doubleTap() { velto::test::doubleTap(knob, origin); }
};

RotaryKnobConfig range(double min, double max, double value)
{
    RotaryKnobConfig c;
    c.min = min;
    c.max = max;
    c.value = value;
    return c;
}

} // namespace

class TestRotaryKnob : public QObject {
    Q_OBJECT
private slots:
    void drag_data();
    void drag();
    void dragSnaps_data();
    void dragSnaps();
    void longPress_data();
    void longPress();
    void tapComesOnceTheDoubleTapTimeIsOver();
    void doubleTapPins();
    void doubleClickFromTheWindowSystemPins();
    void doubleClickAfterADragDoesNotPin();
    void rebuildTakesOnlyAChangedValue();
    void captionPaintsAsDrawTextDoes_data();
    void captionPaintsAsDrawTextDoes();
};

void TestRotaryKnob::drag_data()
{
    // A 0..100 knob at 50 (position 0.5); each point is a move relative to
    // the press.
    QTest::addColumn<QList<QPointF>>("moves");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("started");

    // The threshold is exclusive: 3 px to either side still counts as a press in place, and 3.5 px
    // is a drag.
    QTest::newRow("3 px and back is no drag")
        << QList<QPointF>{{1, 0}, {2, 0}, {3, 0}, {0, 0}} << 50.0 << 0 << false;
    QTest::newRow("-3 px is no drag") << QList<QPointF>{{-3, 0}} << 50.0 << 0 << false;
    // 100 units over 400 px make 0.25 a pixel, so 3.5 px give 0.875. The pixels needed to start
    // the drag are not taken off.
    QTest::newRow("3.5 px starts and jumps by 3.5/400 at once") << QList<QPointF>{{3.5, 0}} << 50.875 << 1 << true;
    QTest::newRow("-3.5 px starts downwards") << QList<QPointF>{{-3.5, 0}} << 49.125 << 1 << true;
    // The last point is 90 px down but only 2 px to the side, which is still within the 3 px.
    QTest::newRow("vertical movement alone changes nothing")
        << QList<QPointF>{{0, 40}, {0, -60}, {2, 90}} << 50.0 << 0 << false;
    QTest::newRow("only the horizontal part counts") << QList<QPointF>{{10, 35}} << 52.5 << 1 << true;
    QTest::newRow("200 px from the middle reaches the end") << QList<QPointF>{{200, 0}} << 100.0 << 1 << true;
    // The signal tells of each update of the drag, not of each new value: 200, 300 and 320 px all
    // give 100 and are reported three times.
    QTest::newRow("further stays at the end, reported every update")
        << QList<QPointF>{{200, 0}, {300, 0}, {320, 0}} << 100.0 << 3 << true;
    // Travel past the end is remembered, as the value is worked out from the press: 250 px is
    // still beyond the 200 that reach 100, and 190 px give 50 + 47.5 = 97.5.
    QTest::newRow("coming back lowers only once inside 200 px again")
        << QList<QPointF>{{300, 0}, {250, 0}, {190, 0}} << 97.5 << 3 << true;
    // 450 px to the left would be 112.5 units down from 50, so the result is clamped.
    QTest::newRow("past the start clamps at 0") << QList<QPointF>{{-450, 0}} << 0.0 << 1 << true;
}

void TestRotaryKnob::drag()
{
    QFETCH(QList<QPointF>, moves);
    QFETCH(double, value);
    QFETCH(int, changes);
    QFETCH(bool, started);

    KnobFixture f(range(0, 100, 50));
    QSignalSpy changed(f.knob, &RotaryKnob::changed);
    QSignalSpy gestureStarted(f.knob, &RotaryKnob::gestureStarted);
    QSignalSpy gestureEnded(f.knob, &RotaryKnob::gestureEnded);

    f.press();
    for (const QPointF& m : moves)
        f.moveBy(m);
    // Armed means that the button is down but the pointer has not yet gone far enough to the side
    // for a drag.
    QCOMPARE(f.knob->pointerState(), started ? RotaryKnob::KnobState::dragging : RotaryKnob::KnobState::armed);
    QCOMPARE(f.knob->value(), value);
    QCOMPARE(changed.size(), changes);
    // Rows without a drag leave the spy empty, and last() must not be called on an empty list.
    if (changes > 0)
        QCOMPARE(changed.last().at(0).toDouble(), value);
    QCOMPARE(gestureStarted.size(), started ? 1 : 0);

    f.release(moves.isEmpty() ? QPointF() : moves.last());
    QCOMPARE(f.knob->pointerState(), RotaryKnob::KnobState::idle);
    // Start and end come as a pair. A press that did not become a drag gives neither, so a
    // listener does not see an end without a start.
    QCOMPARE(gestureEnded.size(), started ? 1 : 0);
    QCOMPARE(f.knob->value(), value);
}

void TestRotaryKnob::dragSnaps_data()
{
    // A 0..1 knob at 0.4 with one snap point at 0.5, threshold 0.05; each
    // step is a sideways move (px from the press) and whether Control is held.
    QTest::addColumn<QList<double>>("dxs");
    QTest::addColumn<QList<bool>>("control");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("captured");

    // 28 px make 0.4 + 0.07 = 0.47, which is 0.03 from the point.
    QTest::newRow("coming within 0.05 captures 0.5") << QList<double>{28} << QList<bool>{false} << 0.5 << true;
    // 69 px make 0.5725, which is 0.0725 from the point. That is more than the 0.05 needed for
    // capture but less than the 0.075 needed to leave, and the gap keeps the value from flickering
    // at the edge.
    QTest::newRow("stays captured inside 1.5 x threshold")
        << QList<double>{28, 40, 69} << QList<bool>{false, false, false} << 0.5 << true;
    // 72 px make 0.58, now 0.08 away. The knob goes straight to the value under the pointer.
    QTest::newRow("released beyond 1.5 x threshold")
        << QList<double>{28, 72} << QList<bool>{false, false} << 0.4 + 72.0 / 400.0 << false;
    // 40 px land exactly on 0.5, so the value alone cannot tell a capture from a pass; the
    // captured flag is what differs from the first row.
    QTest::newRow("Control passes over the point") << QList<double>{36, 40} << QList<bool>{true, true} << 0.5
                                                   << false;
    // 36 px make 0.49, well inside the threshold. Pressing Control during the drag gives up the
    // point and shows the raw value.
    QTest::newRow("Control releases a captured point")
        << QList<double>{28, 36} << QList<bool>{false, true} << 0.49 << false;
}

void TestRotaryKnob::dragSnaps()
{
    QFETCH(QList<double>, dxs);
    QFETCH(QList<bool>, control);
    QFETCH(double, value);
    QFETCH(bool, captured);

    RotaryKnobConfig config = range(0, 1, 0.4);
    config.snapConfig = SnapConfig{{0.5}, 0.05};
    KnobFixture f(config);
    f.press();
    // The two lists run in parallel, one Control state for each move, so a row must give both the
    // same length.
    for (qsizetype i = 0; i < dxs.size(); ++i)
        f.moveBy({dxs[i], 0}, control[i] ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(f.knob->value(), value);
    QCOMPARE(f.knob->isSnapCaptured(), captured);

    // The end of the drag lets go of the point; the value stays.
    f.release({dxs.last(), 0});
    QVERIFY(!f.knob->isSnapCaptured());
    // After a capture the snapped 0.5 stays, not the 0.47 under the pointer: the release does not
    // work the value out again.
    QCOMPARE(f.knob->value(), value);
}

void TestRotaryKnob::longPress_data()
{
    QTest::addColumn<bool>("hasDefault");
    QTest::addColumn<double>("moveFirst");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("changes");

    // A 0..100 knob at 80 is pressed, maybe moved, held past the long-press
    // time, then moved 60 px and released.
    QTest::newRow("restores the default and ignores the rest of the press") << true << 0.0 << 25.0 << 1;
    QTest::newRow("a wobble within 3 px still counts") << true << 2.5 << 25.0 << 1;
    // Even here the 60 px do nothing: the long press has ended this press although there was no
    // value to restore.
    QTest::newRow("without a default nothing happens") << false << 0.0 << 80.0 << 0;
    // 8 px start a drag and give 82. The 60 px count from the press as well, hence 80 + 15 = 95
    // and two changes.
    QTest::newRow("a drag is no long press and goes on") << true << 8.0 << 95.0 << 2;
}

void TestRotaryKnob::longPress()
{
    QFETCH(bool, hasDefault);
    QFETCH(double, moveFirst);
    QFETCH(double, value);
    QFETCH(int, changes);

    RotaryKnobConfig config = range(0, 100, 80);
    if (hasDefault)
        config.defaultValue = 25.0;
    KnobFixture f(config);
    QSignalSpy changed(f.knob, &RotaryKnob::changed);

    // The gesture object is a child of the knob and is watched directly, because in the row
    // without a default the knob itself gives no sign that a long press happened.
    QSignalSpy held(f.knob->findChild<velto::KnobGesture*>(), &velto::KnobGesture::longPressed);
    f.press();
    if (moveFirst != 0.0)
        f.moveBy({moveFirst, 0});
    // Until the long press, on the root's clock; a drag waits the whole
    // time, as none may come.
    const bool longPress = moveFirst <= velto::KnobGesture::kTapSlop;
    // Stops one millisecond short, so that the next step shows the press fires at exactly the
    // limit and not before.
    f.clock->advance(std::chrono::milliseconds(velto::KnobGesture::kLongPressMs) - 1ms);
    QCOMPARE(held.size(), 0);
    f.clock->advance(1ms);
    QCOMPARE(held.size(), longPress ? 1 : 0);
    // Holding on for another second must not fire again; there is at most one long press for each
    // press.
    f.clock->advance(1s);
    QCOMPARE(held.size(), longPress ? 1 : 0);
    f.moveBy({60, 0});
    f.release({60, 0});
    QCOMPARE(f.knob->value(), value);
    QCOMPARE(changed.size(), changes);
    QCOMPARE(f.knob->pointerState(), RotaryKnob::KnobState::idle);
}

void TestRotaryKnob::tapComesOnceTheDoubleTapTimeIsOver()
{
    KnobFixture f(range(0, 100, 40));
    QSignalSpy tapped(f.knob->findChild<velto::KnobGesture*>(), &velto::KnobGesture::tapped);
    // Read from the platform's setting, as the knob's wait depends on it and it can differ between
    // systems.
    const std::chrono::milliseconds interval(QGuiApplication::styleHints()->mouseDoubleClickInterval());

    // A lone tap, told once a second one can no longer come.
    f.press();
    f.release();
    f.clock->advance(interval - 1ms);
    QCOMPARE(tapped.size(), 0);
    f.clock->advance(1ms);
    QCOMPARE(tapped.size(), 1);
    // The signal gives the position in window coordinates: (33, 33) on the knob at (300, 50) is
    // (333, 83).
    QCOMPARE(tapped.at(0).at(0).toPointF(), f.knob->mapTo(f.window.get(), f.origin));

    // The first half of a double tap is never a tap, nor a long press.
    QSignalSpy held(f.knob->findChild<velto::KnobGesture*>(), &velto::KnobGesture::longPressed);
    f.doubleTap();
    // Goes past both waiting times, so a tap or long press still pending from either press would
    // have fired by now.
    f.clock->advance(std::chrono::milliseconds(velto::KnobGesture::kLongPressMs) + interval);
    // The one tap is the lone tap from before.
    QCOMPARE(tapped.size(), 1);
    QCOMPARE(held.size(), 0);
    QVERIFY(f.knob->isPinned());
}

void TestRotaryKnob::doubleTapPins()
{
    KnobFixture f(range(0, 100, 40));
    QSignalSpy pinned(f.knob, &RotaryKnob::pinnedChanged);
    QSignalSpy changed(f.knob, &RotaryKnob::changed);

    f.doubleTap();
    QVERIFY(f.knob->isPinned());
    QCOMPARE(f.knob->pointerState(), RotaryKnob::KnobState::idle);
    // Follows with no time in between on the fake clock, and must count as a second double tap
    // that unpins, not as a continuation of the first.
    f.doubleTap();
    QVERIFY(!f.knob->isPinned());
    QCOMPARE(pinned.size(), 2);
    QCOMPARE(pinned.at(0).at(0).toBool(), true);
    QCOMPARE(pinned.at(1).at(0).toBool(), false);
    // Pinning leaves the value alone, so nothing is reported as changed.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(f.knob->value(), 40.0);
}

void TestRotaryKnob::doubleClickFromTheWindowSystemPins()
{
    // Through the platform's own double-click detection, as a user's mouse
    // would arrive.
    KnobFixture f(range(0, 100, 40));
    // The click below is sent to the native window, whose handle exists once the window has been
    // shown.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QPoint at = f.knob->mapTo(f.window.get(), f.origin.toPoint());
    // Sent to the window and not to the knob, so Qt itself finds the widget under the point and
    // decides that the clicks form a double click.
    QTest::mouseDClick(f.window->windowHandle(), Qt::LeftButton, {}, at);
    QVERIFY(f.knob->isPinned());
    QCOMPARE(f.knob->value(), 40.0);
}

void TestRotaryKnob::doubleClickAfterADragDoesNotPin()
{
    KnobFixture f(range(0, 100, 40));
    f.press();
    f.moveBy({20, 0});
    f.release({20, 0});
    // Qt's second press of a double click: the double-click event alone.
    velto::test::sendMouse(f.knob, QEvent::MouseButtonDblClick, f.origin);
    f.release();
    // The first press turned into a drag and was no tap, so the double-click event has nothing to
    // pair with, even though Qt calls it one.
    QVERIFY(!f.knob->isPinned());
    // 20 px at 4 px a unit add 5. The press and release after it leave that value alone.
    QCOMPARE(f.knob->value(), 45.0);
}

void TestRotaryKnob::rebuildTakesOnlyAChangedValue()
{
    RotaryKnobConfig config = range(0, 100, 50);
    KnobFixture f(config);
    f.press();
    f.moveBy({40, 0});
    f.release({40, 0});
    QCOMPARE(f.knob->value(), 60.0);

    // The same value again: the user's 60 stays.
    f.knob->setConfig(config);
    QCOMPARE(f.knob->value(), 60.0);

    // A narrower range alone does not re-clamp ...
    config.max = 10;
    f.knob->setConfig(config);
    QCOMPARE(f.knob->value(), 60.0);
    // ... the next changed value does.
    f.knob->setValue(70);
    // 70 is clamped to the maximum of 10 that the last setConfig brought in.
    QCOMPARE(f.knob->value(), 10.0);

    config.integer = true;
    config.value = 7.5;
    f.knob->setConfig(config);
    // 7.5 differs from the 50 of the config before, so it is taken, and integer mode rounds the
    // half up to 8.
    QCOMPARE(f.knob->value(), 8.0);
}

void TestRotaryKnob::captionPaintsAsDrawTextDoes_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("height");  // line height in sizes; 0: the font's
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("width");   // of the knob's column
    QTest::addColumn<QPointF>("shift");  // of the painter
    QTest::addColumn<double>("ratio");   // of the image painted on

    const QPointF kMoved(3.0, 1.5);

    QTest::newRow("capitals") << "Position X" << 0.0 << 0.0 << 81.0 << kMoved << 1.0;
    QTest::newRow("accents above the capitals") << QString::fromUtf8("Ä Wåy") << 0.0 << 0.0 << 66.0 << kMoved << 1.0;
    QTest::newRow("one small letter, odd width") << "x" << 0.0 << 0.0 << 67.0 << kMoved << 1.0;
    QTest::newRow("a trailing space") << "Gain " << 0.0 << 0.0 << 70.0 << kMoved << 1.0;
    QTest::newRow("wider than the column") << "LED brightness" << 0.0 << 0.0 << 60.0 << kMoved << 1.0;
    // The line is 0.7 x 14 = 9.8 high, less than the letters need, so both ways of painting have
    // to cut them off at the same place.
    QTest::newRow("clipped to a short line") << "Crop left" << 0.7 << 0.0 << 66.0 << kMoved << 1.0;
    QTest::newRow("letter spacing") << "Scale Y" << 0.0 << 1.5 << 66.0 << kMoved << 1.0;
    QTest::newRow("a line break") << "two\nlines" << 0.0 << 0.0 << 66.0 << kMoved << 1.0;
    QTest::newRow("a tab") << "a\tb" << 0.0 << 0.0 << 66.0 << kMoved << 1.0;
    QTest::newRow("capitals moved by (0.3, 0.7)") << "Position X" << 0.0 << 0.0 << 81.0 << QPointF(0.3, 0.7) << 1.0;
    QTest::newRow("capitals at ratio 2") << "Position X" << 0.0 << 0.0 << 81.0 << kMoved << 2.0;
    QTest::newRow("capitals at ratio 1.5 moved by (0.3, 0.7)")
        << "Position X" << 0.0 << 0.0 << 81.0 << QPointF(0.3, 0.7) << 1.5;
    QTest::newRow("letter spacing at ratio 1.25") << "Scale Y" << 0.0 << 1.5 << 66.0 << kMoved << 1.25;
    // Between two 64ths, all across a pixel: where the line starts decides
    // which pixel a glyph lands on somewhere along the way.
    for (int k = 0; k < 128; ++k) {
        const QPointF between(3.0 + (k + 0.5) / 128.0, 1.5 + (k + 0.5) / 128.0);
        QTest::addRow("capitals moved by 3 + %d.5/128", k) << "Position X" << 0.0 << 0.0 << 81.0 << between << 1.0;
        QTest::addRow("capitals at ratio 2 moved by 3 + %d.5/128", k)
            << "Position X" << 0.0 << 0.0 << 81.0 << between << 2.0;
    }
}

// The caption's line is laid out once and kept; what it paints is what
// drawText paints in its box, also after the label and style changed.
void TestRotaryKnob::captionPaintsAsDrawTextDoes()
{
    QFETCH(QString, label);
    QFETCH(double, height);
    QFETCH(double, spacing);
    QFETCH(double, width);
    QFETCH(QPointF, shift);
    QFETCH(double, ratio);

    velto::TextStyle style;
    style.family = QStringLiteral("DINPro");
    style.size = 14;
    style.weight = 400;
    // Zero in the table means not set: the style then keeps its own default and the row covers the
    // path that takes the height from the font.
    if (height > 0.0)
        style.height = height;
    if (spacing > 0.0)
        style.letterSpacing = spacing;
    RotaryKnobConfig config = range(0, 1, 0.4);
    config.diameter = 56;
    // A first label that differs from those in the table, so there is a kept line that setConfig()
    // has to replace.
    config.label = QStringLiteral("Before");
    RotaryKnob knob(config);

    auto blank = [&] {
        // The image has 100 x ratio device pixels a side, for example 125 at 1.25. With the ratio
        // set on it, painting uses the same logical coordinates in each row.
        QImage img(int(std::ceil(100 * ratio)), int(std::ceil(100 * ratio)), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(ratio);
        img.fill(QColor(0x2A, 0x2C, 0x30));
        return img;
    };
    auto face = [&] {
        QImage img = blank();
        QPainter p(&img);
        p.translate(shift);
        // The 4.0 is the overlap of caption and dial, and the expected image below uses the same
        // number.
        knob.paintFace(p, width, 4.0);
        return img;
    };
    (void)face();  // the first label and style are kept now

    config.label = label;
    config.labelStyle = style;
    knob.setConfig(config);
    // Had the old line been kept, this image would show "Before" in the first style and the
    // comparison would fail.
    const QImage shown = face();

    QImage expected = blank();
    {
        // Lives in a block of its own, so that painting has ended before the image is compared.
        QPainter p(&expected);
        p.translate(shift);
        p.save();
        // Centres the 56 px dial in the column, for example 12.5 px in at a width of 81. The
        // restore takes this shift back, because the text box below spans the whole column.
        p.translate((width - 56.0) / 2.0, 0.0);
        knob.painterFor(ratio).paint(p, QSizeF(56, 56));
        p.restore();
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(style.font());
        p.setPen(style.color);
        // Matches the two cases of the style: a set height is a multiple of the size 14, otherwise
        // the font's own line height counts.
        const double line = height > 0.0 ? 14.0 * height : QFontMetricsF(style.font()).height();
        // The box starts 4 px above the lower edge of the dial. TextSingleLine turns line breaks
        // and tabs into spaces, and the knob's kept line has to do the same.
        p.drawText(QRectF(0.0, 56.0 - 4.0, width, line), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label);
    }
    // Compares all pixels with no tolerance, so a glyph moved by a fraction of a pixel is enough
    // to fail.
    QCOMPARE(shown, expected);
}

QTEST_MAIN(TestRotaryKnob)
#include "tst_rotary_knob.moc"
