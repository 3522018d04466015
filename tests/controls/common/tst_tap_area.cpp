// The kit's tap: what arms it, what fires it and everything that takes the
// press away, in the order Qt delivers the events.
#include "app/controls/common/tap_area.h"
#include "tests/support/pointer_input.h"

#include <QtTest>

#include <memory>

using namespace velto;
using namespace velto::test;

namespace {

// A shown window with two tap widgets side by side, each 100 x 40; the
// first has two parts, its left and right halves, and Space or Select arms
// its right half.
struct Window {
    // Declared first because the two widgets below are made as its children; they are deleted with
    // it.
    QWidget window;
    QWidget* first = new QWidget(&window);
    QWidget* second = new QWidget(&window);
    TapArea* firstTap;
    TapArea* secondTap;
    QStringList taps;
    int parentPresses = 0;

    Window()
    {
        window.resize(260, 60);
        first->setGeometry(10, 10, 100, 40);
        second->setGeometry(150, 10, 100, 40);
        first->setFocusPolicy(Qt::StrongFocus);
        // The first function maps a position to a part: 0 for x below 50, 1 from 50 on, and -1
        // outside the 100 x 40 rectangle. So (20, 20) is part 0, (80, 20) is part 1 and (20, 60)
        // is none. The second logs the part that fired. Both hold this struct's address, so it
        // must not be moved.
        firstTap = new TapArea(
            first, [this](QPointF p) { return first->rect().contains(p.toPoint()) ? (p.x() < 50 ? 0 : 1) : -1; },
            [this](int part) { taps << QStringLiteral("first %1").arg(part); });
        // Part 1 tells key taps from the pointer taps at (20, 20), which log "first 0".
        firstTap->setKeyPart([] { return 1; });
        // Made without a part function, so the whole widget is one target, and without a key part,
        // which a row below relies on.
        secondTap = new TapArea(second, [this] { taps << QStringLiteral("second"); });
    }
};

// Counts the presses that reach the window behind the widgets.
class PressCounter : public QObject {
public:
    explicit PressCounter(int* count) : m_count(count) {}
    // Sees only events delivered to the window itself. A press on a child gets there when the
    // child leaves it unaccepted and Qt passes it up to the parent, so the count is the number of
    // presses the tap widgets let through.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            ++*m_count;
        // False lets the event carry on, so counting changes nothing in its delivery.
        return false;
    }

private:
    int* m_count;
};

// "k", "kr" or "ka" (a held key's repeat: its release and press) and a key,
// with "shift+", "ctrl+" or "keypad+" before it.
void sendKey(QWidget* target, const QString& step)
{
    // "k shift+Space" splits into the action "k" and the name "shift+Space"; the loop below then
    // takes the prefix off and leaves "Space" with the Shift modifier.
    const QStringList f = step.split(QLatin1Char(' '));
    QString name = f[1];
    Qt::KeyboardModifiers modifiers;
    // The prefixes are tried once each in this order, so a step that combines them has to write
    // shift before ctrl before keypad.
    for (const auto& [prefix, modifier] : {std::pair{QStringLiteral("shift+"), Qt::ShiftModifier},
                                           std::pair{QStringLiteral("ctrl+"), Qt::ControlModifier},
                                           std::pair{QStringLiteral("keypad+"), Qt::KeypadModifier}}) {
        if (name.startsWith(prefix)) {
            modifiers |= modifier;
            name = name.mid(prefix.size());
        }
    }
    // Any name other than Space and Select becomes Return, so a misspelt key in a row does not
    // fail as an unknown step.
    const int key = name == QLatin1String("Space")    ? Qt::Key_Space
                    : name == QLatin1String("Select") ? Qt::Key_Select
                                                      : Qt::Key_Return;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    auto send = [&](QEvent::Type type, bool repeat) {
        // Sent straight to the widget, so the key arrives whether or not the widget holds the
        // focus.
        QKeyEvent e(type, key, modifiers, text, repeat);
        QApplication::sendEvent(target, &e);
    };
    // Both events carry the auto-repeat flag, which is all that tells this release from the one
    // that really lets the key go.
    if (f[0] == QLatin1String("ka")) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    } else {
        send(f[0] == QLatin1String("k") ? QEvent::KeyPress : QEvent::KeyRelease, false);
    }
}

} // namespace

class TestTapArea : public QObject {
    Q_OBJECT
private slots:
    void sequence_data();
    void sequence();
    void pressedLookFollowsTheArming();
    void otherButtonsAndPressesOffEveryPartPassOn();
    void aTapMayDeleteItsWidget();
};

void TestTapArea::sequence_data()
{
    // Steps: "p W x y" press on widget W (1 or 2), "m W x y" move with the
    // button held, "r W x y" release, "dc W x y" the double click of a
    // double tap; "disable", "hide", "focus", "deactivate", "ungrab",
    // "leave" happen to the first widget; "k K", "ka K", "kr K" press, repeat
    // and release key K on it, "k2 K" and "kr2 K" on the second.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("taps");
    QTest::newRow("tap fires")
        << QStringList{"p 1 20 20", "r 1 20 20"} << QStringList{"first 0"};
    // The positions 5, 30 and 45 all lie left of 50, so the pointer stays on part 0 from press to
    // release.
    QTest::newRow("release elsewhere on the same part fires")
        << QStringList{"p 1 5 5", "m 1 30 30", "r 1 45 35"} << QStringList{"first 0"};
    QTest::newRow("release on the other part does not fire")
        << QStringList{"p 1 20 20", "r 1 80 20"} << QStringList{};
    QTest::newRow("release outside does not fire")
        << QStringList{"p 1 20 20", "r 1 20 60"} << QStringList{};
    QTest::newRow("press, leave, release outside: nothing")
        << QStringList{"p 1 20 20", "m 1 20 60", "r 1 20 60"} << QStringList{};
    // Coming back does not arm the part again: leaving it once ends the press for good.
    QTest::newRow("press, leave, come back, release: nothing")
        << QStringList{"p 1 20 20", "m 1 20 60", "m 1 20 20", "r 1 20 20"} << QStringList{};
    // The release is back on the pressed part, so only the move over part 1 can have ended the
    // press.
    QTest::newRow("press, slide onto the other part: nothing")
        << QStringList{"p 1 20 20", "m 1 80 20", "r 1 20 20"} << QStringList{};
    // The widget is enabled again before the release. The release therefore does arrive, and it is
    // the disabling itself that must have dropped the press.
    QTest::newRow("press, disabled, enabled, release: nothing")
        << QStringList{"p 1 20 20", "disable", "enable", "r 1 20 20"} << QStringList{};
    QTest::newRow("press while disabled: nothing")
        << QStringList{"disable", "p 1 20 20", "enable", "r 1 20 20"} << QStringList{};
    QTest::newRow("press, hidden, shown, release: nothing")
        << QStringList{"p 1 20 20", "hide", "show", "r 1 20 20"} << QStringList{};
    QTest::newRow("press, focus lost, release: nothing")
        << QStringList{"p 1 20 20", "focus", "r 1 20 20"} << QStringList{};
    QTest::newRow("press, window deactivated, release: nothing")
        << QStringList{"p 1 20 20", "deactivate", "r 1 20 20"} << QStringList{};
    QTest::newRow("press, mouse grab lost, release: nothing")
        << QStringList{"p 1 20 20", "ungrab", "r 1 20 20"} << QStringList{};
    QTest::newRow("press, pointer left, release: nothing")
        << QStringList{"p 1 20 20", "leave", "r 1 20 20"} << QStringList{};
    // The second press takes over from the first without any release in between; then each widget
    // gets its own release, and only the second fires.
    QTest::newRow("a second widget's press does not fire the first")
        << QStringList{"p 1 20 20", "p 2 20 20", "r 1 20 20", "r 2 20 20"} << QStringList{"second"};
    // The late release reaches a first widget that was never pressed.
    QTest::newRow("a second widget's tap leaves the first unfired")
        << QStringList{"p 2 20 20", "r 2 20 20", "r 1 20 20"} << QStringList{"second"};
    QTest::newRow("a release without a press does not fire")
        << QStringList{"r 1 20 20"} << QStringList{};
    // Qt delivers the second press of a quick pair as a double click instead of a press, so the
    // double click has to arm the part as well; otherwise the second tap would be lost.
    QTest::newRow("a double tap is two taps")
        << QStringList{"p 1 20 20", "r 1 20 20", "dc 1 20 20", "r 1 20 20"} << QStringList{"first 0", "first 0"};
    QTest::newRow("taps on both parts")
        << QStringList{"p 1 20 20", "r 1 20 20", "p 1 70 20", "r 1 70 20"} << QStringList{"first 0", "first 1"};

    QTest::newRow("key: Space fires the key's part on its release")
        << QStringList{"k Space", "kr Space"} << QStringList{"first 1"};
    QTest::newRow("key: Select fires") << QStringList{"k Select", "kr Select"} << QStringList{"first 1"};
    // The keypad modifier only says where the key sits, so unlike Shift and Ctrl it does not stop
    // the press.
    QTest::newRow("key: the keypad's Space fires")
        << QStringList{"k keypad+Space", "kr keypad+Space"} << QStringList{"first 1"};
    // Each repeat brings a release of its own. If those counted, this row would log three taps
    // instead of one.
    QTest::newRow("key: a held Space is one tap")
        << QStringList{"k Space", "ka Space", "ka Space", "kr Space"} << QStringList{"first 1"};
    QTest::newRow("key: hidden takes the press") << QStringList{"k Space", "hide", "show", "kr Space"} << QStringList{};
    QTest::newRow("key: a release without a press does not fire") << QStringList{"kr Space"} << QStringList{};
    QTest::newRow("key: Shift+Space does not press")
        << QStringList{"k shift+Space", "kr shift+Space"} << QStringList{};
    QTest::newRow("key: Ctrl+Space does not press") << QStringList{"k ctrl+Space", "kr ctrl+Space"} << QStringList{};
    QTest::newRow("key: Return is not a tap") << QStringList{"k Return", "kr Return"} << QStringList{};
    QTest::newRow("key: a widget without a key part takes no keys")
        << QStringList{"k2 Space", "kr2 Space"} << QStringList{};
    QTest::newRow("key: focus lost takes the press")
        << QStringList{"k Space", "focus", "kr Space"} << QStringList{};
    QTest::newRow("key: disabled takes the press")
        << QStringList{"k Space", "disable", "enable", "kr Space"} << QStringList{};
    // Leave, a lost mouse grab and a release outside the widget end a pointer press, but a press
    // held by a key has nothing to do with the pointer and still fires on its own release.
    QTest::newRow("key: the pointer leaving and a stray release keep it")
        << QStringList{"k Space", "leave", "ungrab", "r 1 20 60", "kr Space"} << QStringList{"first 1"};
    // Key and pointer presses share one rule across widgets: a new press anywhere takes the old
    // one away, so only the second widget fires.
    QTest::newRow("key: another widget's press takes it")
        << QStringList{"k Space", "p 2 20 20", "r 2 20 20", "kr Space"} << QStringList{"second"};
}

void TestTapArea::sequence()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, taps);
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    for (const QString& step : steps) {
        const QStringList f = step.split(QLatin1Char(' '));
        // Key steps are the only ones that begin with "k". "kr2 Space" goes to the second widget,
        // and with the 2 removed sendKey() gets "kr Space".
        if (f[0].startsWith(QLatin1Char('k'))) {
            sendKey(f[0].endsWith(QLatin1Char('2')) ? w.second : w.first, QString(f[0]).remove(QLatin1Char('2')) + QLatin1Char(' ') + f[1]);
        } else if (f.size() == 4) {
            QWidget* target = f[1] == QLatin1String("1") ? w.first : w.second;
            const QPointF at(f[2].toDouble(), f[3].toDouble());
            // Four fields mean a pointer step. A first word that is not p, m or dc is sent as a
            // release, so a mistyped one is not reported.
            const QEvent::Type type = f[0] == QLatin1String("p")    ? QEvent::MouseButtonPress
                                      : f[0] == QLatin1String("m")  ? QEvent::MouseMove
                                      : f[0] == QLatin1String("dc") ? QEvent::MouseButtonDblClick
                                                                    : QEvent::MouseButtonRelease;
            sendMouse(target, type, at);
        } else if (step == QLatin1String("disable")) {
            w.first->setEnabled(false);
        } else if (step == QLatin1String("enable")) {
            w.first->setEnabled(true);
        } else if (step == QLatin1String("hide")) {
            w.first->hide();
        } else if (step == QLatin1String("show")) {
            w.first->show();
        } else if (step == QLatin1String("focus")) {
            // Sent by hand, so the row does not depend on the widget having the real keyboard
            // focus or on the window system moving it.
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(w.first, &out);
        } else if (step == QLatin1String("deactivate")) {
            // The window passes it on to every child, as Qt does.
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(&w.window, &deactivate);
        } else if (step == QLatin1String("ungrab")) {
            QEvent ungrab(QEvent::UngrabMouse);
            QApplication::sendEvent(w.first, &ungrab);
        } else if (step == QLatin1String("leave")) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(w.first, &leave);
        } else {
            // A mistyped step fails its row; skipped silently, it could let a row that expects no
            // taps pass for the wrong reason.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    QCOMPARE(w.taps, taps);
    // Whether the tap fired or was taken away, no row may leave a widget armed, since every row
    // ends with a release.
    QVERIFY(!w.firstTap->isPressed());
    QVERIFY(!w.secondTap->isPressed());
}

void TestTapArea::pressedLookFollowsTheArming()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QList<bool> changes;
    connect(w.firstTap, &TapArea::pressedChanged, this, [&](bool on) { changes << on; });
    // x = 70 is right of 50, so part 1 is armed. The move to (75, 25) stays on it and must not
    // signal again.
    press(w.first, {70, 20});
    QCOMPARE(w.firstTap->pressedPart(), 1);
    sendMouse(w.first, QEvent::MouseMove, {75, 25});
    QCOMPARE(w.firstTap->pressedPart(), 1);
    // The first widget gets no event of its own here; the press on the second is what disarms it.
    press(w.second, {20, 20});
    QCOMPARE(w.firstTap->pressedPart(), -1);
    QVERIFY(w.secondTap->isPressed());
    release(w.second, {20, 20});
    // Hidden while unarmed: no signal.
    w.first->hide();
    // One true from the press and one false from the second widget's press. A further false from
    // hiding would show up as a third entry.
    QCOMPARE(changes, (QList<bool>{true, false}));
}

void TestTapArea::otherButtonsAndPressesOffEveryPartPassOn()
{
    Window w;
    // The second widget's part is its left half only.
    delete w.secondTap;
    // The earlier tap is deleted first, so that only this one answers on the widget. Presses at x
    // = 80 now belong to no part, those at x = 20 to part 0.
    w.secondTap = new TapArea(
        w.second, [](QPointF p) { return p.x() < 50 ? 0 : -1; }, [&w](int) { w.taps << QStringLiteral("second"); });
    PressCounter counter(&w.parentPresses);
    w.window.installEventFilter(&counter);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    QTest::mousePress(w.first, Qt::RightButton, {}, QPoint(20, 20));
    QTest::mouseRelease(w.first, Qt::RightButton, {}, QPoint(20, 20));
    // The window sees the right press because the tap widget did not accept it.
    QCOMPARE(w.parentPresses, 1);
    press(w.second, {80, 20});
    release(w.second, {80, 20});
    // A press that hits no part goes on to the window just as the right button's did, which brings
    // the count to 2.
    QCOMPARE(w.parentPresses, 2);
    QVERIFY(w.taps.isEmpty());
    press(w.second, {20, 20});
    release(w.second, {20, 20});
    // A press on a part is kept by the widget, so the count stays at 2 while the tap fires.
    QCOMPARE(w.parentPresses, 2);
    QCOMPARE(w.taps, QStringList{QStringLiteral("second")});
}

void TestTapArea::aTapMayDeleteItsWidget()
{
    QWidget window;
    window.resize(100, 100);
    // The QPointer turns null when the widget dies, which is how the end of the test knows the tap
    // really deleted it.
    QPointer<QWidget> button = new QWidget(&window);
    button->setGeometry(0, 0, 50, 50);
    // The delete runs inside the tap callback, while the release is still being delivered. Code
    // that runs after the callback must not touch the widget again, or this test reads freed
    // memory.
    new TapArea(button, [&] { delete button.data(); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    tap(button, {10, 10});
    QVERIFY(button.isNull());
}

QTEST_MAIN(TestTapArea)
#include "tst_tap_area.moc"
