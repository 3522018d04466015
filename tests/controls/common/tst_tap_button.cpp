// The kit's button base: pointer and keys press it as every button of the
// window presses, and assistive tools can press it too.
#include "app/controls/common/tap_button.h"
#include "tests/support/pointer_input.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QtTest>

using namespace velto;
using namespace velto::test;

namespace {

// A button that takes taps only while `taking` says so.
class Button : public TapButton {
public:
    using TapButton::TapButton;
    // Read through takesTaps() whenever the base class asks, so a test can switch it at any time
    // without telling the button.
    bool taking = true;

protected:
    bool takesTaps() const override { return taking; }
};

// A shown window with one focusable 100 x 40 button in it, counting its
// clicks and the presses that reach the window behind it.
struct Window : QObject {
    QWidget window;
    Button* button = new Button(&window);
    int clicks = 0;
    int windowPresses = 0;

    Window()
    {
        window.resize(200, 80);
        button->setGeometry(10, 10, 100, 40);
        button->setFocusPolicy(Qt::StrongFocus);
        // With the button as context the connection ends when the button does.
        QObject::connect(button, &TapButton::clicked, button, [this] { ++clicks; });
        window.installEventFilter(this);
        window.show();
    }

    // Gets the window's own events only, so it counts a press when the button has let it pass up
    // to its parent.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            ++windowPresses;
        return false;
    }
};

} // namespace

class TestTapButton : public QObject {
    Q_OBJECT
private slots:
    void pointer_data();
    void pointer();
    void keys_data();
    void keys();
    void downFollowsThePressAndTellsWhere();
    void assistiveToolsSeeAPushButton();
    void aButtonThatTakesNoTaps();
    void aClickMayDeleteTheButton();
};

void TestTapButton::pointer_data()
{
    // Steps: "p x y" press, "m x y" move with the button held, "r x y"
    // release, "right" a right click, "disable".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("windowPresses");
    QTest::newRow("tap clicks") << QStringList{"p 50 20", "r 50 20"} << 1 << 0;
    QTest::newRow("release outside: no click") << QStringList{"p 50 20", "r 50 60"} << 0 << 0;
    // Only the move to y = 60, below the 40 px high button, separates this row from a plain tap;
    // coming back does not restore the press.
    QTest::newRow("slid off and back: no click")
        << QStringList{"p 50 20", "m 50 60", "m 50 20", "r 50 20"} << 0 << 0;
    QTest::newRow("disabled while down: no click") << QStringList{"p 50 20", "disable", "r 50 20"} << 0 << 0;
    QTest::newRow("right button passes on") << QStringList{"right"} << 0 << 1;
    // The taps land near opposite corners, so the whole 100 x 40 area has to respond. Both arrive
    // as plain presses, not as a double click.
    QTest::newRow("two taps, two clicks") << QStringList{"p 5 5", "r 5 5", "p 95 35", "r 95 35"} << 2 << 0;
}

void TestTapButton::pointer()
{
    QFETCH(QStringList, steps);
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    for (const QString& step : steps) {
        const QStringList f = step.split(QLatin1Char(' '));
        if (step == QLatin1String("right")) {
            QTest::mousePress(w.button, Qt::RightButton, {}, QPoint(50, 20));
            QTest::mouseRelease(w.button, Qt::RightButton, {}, QPoint(50, 20));
        } else if (step == QLatin1String("disable")) {
            // Disabled and enabled again in one step, so the later release reaches an enabled
            // button. A click that fails to come then shows that disabling dropped the press, not
            // that the release was ignored.
            w.button->setEnabled(false);
            w.button->setEnabled(true);
        } else {
            const QEvent::Type type = f[0] == QLatin1String("p")   ? QEvent::MouseButtonPress
                                      : f[0] == QLatin1String("m") ? QEvent::MouseMove
                                                                   : QEvent::MouseButtonRelease;
            sendMouse(w.button, type, QPointF(f[1].toDouble(), f[2].toDouble()));
        }
    }
    // QTEST compares with the row's column of that name directly, so no QFETCH is needed for it.
    QTEST(w.clicks, "clicks");
    QTEST(w.windowPresses, "windowPresses");
    QVERIFY(!w.button->isDown());
}

void TestTapButton::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("clicks");
    // The int cast and the explicit flags type match the columns exactly; QTest rejects a row
    // whose values have another type.
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers{} << 1;
    QTest::newRow("Select") << int(Qt::Key_Select) << Qt::KeyboardModifiers{} << 1;
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers{Qt::ShiftModifier} << 0;
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers{} << 0;
}

void TestTapButton::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Window w;
    // Keyboard focus needs an active window, not just an exposed one, or hasFocus() below would
    // fail.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.button->setFocus();
    QVERIFY(w.button->hasFocus());
    QTest::keyPress(w.button, Qt::Key(key), modifiers);
    // The press alone must not click, whatever the key; a click comes with the release.
    QCOMPARE(w.clicks, 0);
    QTest::keyRelease(w.button, Qt::Key(key), modifiers);
    QTEST(w.clicks, "clicks");
}

void TestTapButton::downFollowsThePressAndTellsWhere()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QList<bool> downs;
    connect(w.button, &TapButton::downChanged, this, [&](bool down) { downs << down; });
    press(w.button, {12.5, 30});
    QVERIFY(w.button->isDown());
    // The fraction has to survive: a position rounded to whole pixels would not give 12.5.
    QCOMPARE(w.button->pressPosition(), QPointF(12.5, 30));
    release(w.button, {12.5, 30});
    w.button->setFocus();
    QTest::keyPress(w.button, Qt::Key_Space);
    QVERIFY(w.button->isDown());
    // A key has no pointer position, so the button reports its centre, 100 / 2 and 40 / 2.
    QCOMPARE(w.button->pressPosition(), QPointF(50, 20));
    QTest::keyRelease(w.button, Qt::Key_Space);
    // The pointer press and the key press each give one true and one false, in that order, with no
    // repeats.
    QCOMPARE(downs, (QList<bool>{true, false, true, false}));
    QCOMPARE(w.clicks, 2);
}

void TestTapButton::assistiveToolsSeeAPushButton()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.button->setToolTip(QStringLiteral("Rescan"));
    // Qt's accessibility cache owns the interface, so the test does not delete it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.button);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Button);
    // With no text set, the tool tip serves as the name, so a button that shows only an icon still
    // has one.
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Rescan"));
    w.button->setText(QStringLiteral("Line Types"));
    // The text goes before the tool tip, and the interface obtained earlier reports it without
    // being asked for anew.
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Line Types"));
    QAccessibleActionInterface* actions = a->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The action clicks without any pointer or key event.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(w.clicks, 1);
    press(w.button, {50, 20});
    // The state follows a real press while it lasts, and is clear again after the release.
    QVERIFY(a->state().pressed);
    release(w.button, {50, 20});
    QVERIFY(!a->state().pressed);
    QCOMPARE(w.clicks, 2);
    w.button->setEnabled(false);
    actions->doAction(QAccessibleActionInterface::pressAction());
    // A disabled button refuses the action too, so the count stays at the 2 made by the first
    // action and the tap.
    QCOMPARE(w.clicks, 2);
}

void TestTapButton::aButtonThatTakesNoTaps()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.button->taking = false;
    tap(w.button, {50, 20});
    QVERIFY(!w.button->isDown());
    // A button that takes no taps does not swallow the press either; the window behind it receives
    // it.
    QCOMPARE(w.windowPresses, 1);
    w.button->setFocus();
    QTest::keyClick(w.button, Qt::Key_Space);
    // The refusal covers the key and the call from code as well as the pointer.
    w.button->click();
    QCOMPARE(w.clicks, 0);
    // Nothing else is needed to bring the button back: the very next click() counts.
    w.button->taking = true;
    w.button->click();
    QCOMPARE(w.clicks, 1);
}

void TestTapButton::aClickMayDeleteTheButton()
{
    QWidget window;
    window.resize(100, 100);
    QPointer<TapButton> button = new TapButton(&window);
    button->setGeometry(0, 0, 50, 50);
    // The button is deleted while it is still emitting clicked, in the middle of handling the
    // release. The base class therefore must not use its members once the signal has been sent.
    connect(button, &TapButton::clicked, button, [&] { delete button.data(); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    tap(button, {10, 10});
    QVERIFY(button.isNull());
}

QTEST_MAIN(TestTapButton)
#include "tst_tap_button.moc"
