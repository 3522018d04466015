// A device value that moves a knob on a shown page repaints the knob alone:
// it draws the panel's pixels behind itself, so none of the widgets below it
// (the panel, the card, the columns, the page) paints or lays out, and what
// it leaves on screen is what a see-through repaint of the same value leaves.
// Of the knob, only the dial repaints, and a value that changes neither its
// picture nor its text repaints nothing. No other widget under the knob
// paints either: the centre value repaints through the knob. The centre
// shows each device value, except while the user types into it; its field
// holds that value for whoever reads it, an assistive tool too, and shows
// what is typed into it after a stream as before one.
#include "app/controls/knob/knob_drag_bar_overlay.h"
#include "app/controls/knob/knob_editor_state.h"
#include "app/controls/knob/knob_value_editor.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/link/osc_binding.h"
#include "tests/support/frame_wait.h"
#include "tests/support/paint_count.h"
#include "tests/support/pointer_input.h"
#include "tests/support/shell_window.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QTest>

#include <map>

using namespace velto;

namespace {

// Destinations in the rail's order.
constexpr int kSend1 = 1;
constexpr int kReturn = 5;

OscRotaryKnob* knobOn(QWidget* page, const QString& address)
{
    for (OscRotaryKnob* k : page->findChildren<OscRotaryKnob*>()) {
        if (k->binding()->oscAddress() == address)
            return k;
    }
    return nullptr;
}

// The knob bound to `address` on `page`, scrolled into view; null if none.
RotaryKnob* shownKnobOn(test::ShellWindow& w, int page, const QString& address)
{
    OscRotaryKnob* bound = knobOn(w.page(page), address);
    if (!bound)
        return nullptr;
    test::scrollIntoView(bound->knob());
    return bound->knob();
}

// The knob's pixels as the window shows them once every repaint is done.
QImage shownKnob(const test::ShellWindow& w, const RotaryKnob* knob)
{
    return w.onScreen().copy(w.onScreenRect(knob));
}

} // namespace

class TestKnobFrames : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { RotaryKnob::setPaintsAloneForTesting(true); }

    void aDeviceValueRepaintsTheKnobAlone_data();
    void aDeviceValueRepaintsTheKnobAlone();
    void aValueThatLooksTheSameRepaintsNothing();
    void aValueThatMovesOnlyTheCentreRepaintsTheCentre();
    void theCentreFollowsTheDeviceExceptWhileTyped();
    void anAssistiveToolReadsTheDeviceValue_data();
    void anAssistiveToolReadsTheDeviceValue();
    void typingAfterAStreamShowsAndSendsWhatIsTyped_data();
    void typingAfterAStreamShowsAndSendsWhatIsTyped();
};

void TestKnobFrames::aDeviceValueRepaintsTheKnobAlone_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<double>>("values");  // sent after the page is up, in turn

    const QList<double> three{0.3, 0.45, 0.125};
    QTest::newRow("Send 1 at 1200 x 800") << kSend1 << "/send/1/shape/crop/left" << QSize(1200, 800) << three;
    QTest::newRow("Send 1 at 1920 x 1200") << kSend1 << "/send/1/shape/crop/left" << QSize(1920, 1200) << three;
    QTest::newRow("Return at 1200 x 800") << kReturn << "/output/shape/crop/left" << QSize(1200, 800) << three;
    // The knobs of a linkable pair, beside its chain toggle.
    QTest::newRow("Send 1, position X") << kSend1 << "/send/1/shape/pos/x" << QSize(1200, 800) << three;
    QTest::newRow("Return, scale Y") << kReturn << "/output/shape/scale/y" << QSize(1200, 800) << three;
    // Pairs of pictures seen before, and a picture seen before reached from
    // another one.
    QTest::newRow("Send 1, values that come back")
        << kSend1 << "/send/1/shape/crop/left" << QSize(1200, 800)
        << QList<double>{0.3, 0.45, 0.3, 0.45, 0.125, 0.45, 0.3, 0.125};
}

void TestKnobFrames::aDeviceValueRepaintsTheKnobAlone()
{
    QFETCH(int, page);
    QFETCH(QString, address);
    QFETCH(QSize, size);
    QFETCH(QList<double>, values);

    test::ShellWindow w;
    QVERIFY(w.show(page, size));
    QVERIFY(w.connect());
    RotaryKnob* knob = shownKnobOn(w, page, address);
    QVERIFY2(knob, qPrintable(address));
    QVERIFY(test::waitForQuietPaints(&w.root));

    // Values the device sends after the page is up, each one frame's work.
    for (const double value : values) {
        test::WidgetEvents events;
        w.sim.push(address, {float(value)});
        QTRY_COMPARE(float(knob->value()), float(value));
        QVERIFY(test::waitForFrame(knob));
        QVERIFY(test::waitForQuietPaints(&w.root));

        QVERIFY(events.paints[knob] > 0);
        // The caption under the dial stays as it was.
        QVERIFY((events.painted[knob] - knob->knobRect().toAlignedRect()).isEmpty());
        for (const QWidget* a = knob->parentWidget(); a; a = a->parentWidget()) {
            QVERIFY2(events.paints[a] == 0, qPrintable(QStringLiteral("%1 painted %2 times")
                                                           .arg(QLatin1String(a->metaObject()->className()))
                                                           .arg(events.paints[a])));
            QVERIFY2(events.layouts[a] == 0, a->metaObject()->className());
        }
        // Nor does any other widget under it, such as the backdrop that
        // paints the shadows of the surface the knob sits on.
        const QRect knobArea(knob->mapTo(knob->window(), QPoint(0, 0)), knob->size());
        for (const auto& [object, region] : events.painted) {
            const auto* other = static_cast<const QWidget*>(object);
            if (other == knob || knob->isAncestorOf(other) || other->window() != knob->window())
                continue;
            const QRegion inWindow = region.translated(other->mapTo(other->window(), QPoint(0, 0)));
            QVERIFY2(!inWindow.intersects(knobArea),
                     qPrintable(QStringLiteral("%1 painted under the knob")
                                    .arg(QLatin1String(other->metaObject()->className()))));
        }

        // The same value repainted the way Qt paints a knob that does not
        // draw what lies behind it.
        const QImage alone = shownKnob(w, knob);
        RotaryKnob::setPaintsAloneForTesting(false);
        knob->update();
        QVERIFY(test::waitForQuietPaints(&w.root));
        QCOMPARE(shownKnob(w, knob), alone);
        RotaryKnob::setPaintsAloneForTesting(true);
    }
}

void TestKnobFrames::aValueThatLooksTheSameRepaintsNothing()
{
    const QString address = QStringLiteral("/send/1/shape/crop/left");
    test::ShellWindow w;
    QVERIFY(w.show(kSend1));
    QVERIFY(w.connect());
    RotaryKnob* knob = shownKnobOn(w, kSend1, address);
    QVERIFY(knob);
    w.sim.push(address, {0.125f});
    QTRY_COMPARE(float(knob->value()), 0.125f);
    QVERIFY(test::waitForQuietPaints(&w.root));

    // Shown as "0.125" on the same step of the dial: a new value, the same
    // pixels.
    test::WidgetEvents events;
    w.sim.push(address, {0.1254f});
    QTRY_COMPARE(float(knob->value()), 0.1254f);
    QVERIFY(test::waitForFrame(knob));
    QVERIFY(test::waitForQuietPaints(&w.root));
    QCOMPARE(knob->valueText(), QStringLiteral("0.125"));
    QCOMPARE(events.paints[knob], 0);
    // Nor does the centre value.
    for (const QWidget* part : knob->findChildren<QWidget*>())
        QCOMPARE(events.paints[part], 0);
}

void TestKnobFrames::aValueThatMovesOnlyTheCentreRepaintsTheCentre()
{
    const QString address = QStringLiteral("/send/1/shape/crop/left");
    test::ShellWindow w;
    QVERIFY(w.show(kSend1));
    QVERIFY(w.connect());
    RotaryKnob* knob = shownKnobOn(w, kSend1, address);
    QVERIFY(knob);
    w.sim.push(address, {0.125f});
    QTRY_COMPARE(float(knob->value()), 0.125f);
    QVERIFY(test::waitForQuietPaints(&w.root));

    // The same step of the dial, another last digit.
    test::WidgetEvents events;
    w.sim.push(address, {0.126f});
    QTRY_COMPARE(float(knob->value()), 0.126f);
    QVERIFY(test::waitForFrame(knob));
    QVERIFY(test::waitForQuietPaints(&w.root));
    QCOMPARE(knob->valueText(), QStringLiteral("0.126"));
    QVERIFY(events.paints[knob] > 0);
    QVERIFY((events.painted[knob] - knob->valueEditor()->geometry()).isEmpty());

    const QImage shown = shownKnob(w, knob);
    RotaryKnob::setPaintsAloneForTesting(false);
    knob->update();
    QVERIFY(test::waitForQuietPaints(&w.root));
    QCOMPARE(shownKnob(w, knob), shown);
}

void TestKnobFrames::theCentreFollowsTheDeviceExceptWhileTyped()
{
    const QString address = QStringLiteral("/send/1/shape/crop/left");
    test::ShellWindow w;
    QVERIFY(w.show(kSend1));
    QVERIFY(w.connect());
    RotaryKnob* knob = shownKnobOn(w, kSend1, address);
    QVERIFY(knob);
    QLineEdit* field = knob->valueEditor()->field();

    // Each new value shows, also where only the last digit moved.
    for (const float value : {0.125f, 0.126f, 0.25f}) {
        w.sim.push(address, {value});
        QTRY_COMPARE(float(knob->value()), value);
        QCOMPARE(knob->editorState().text(), knob->valueText());
        QCOMPARE(field->text(), knob->valueText());
    }

    // A tap on the centre edits it; what is typed stays while values come.
    test::tap(knob, knob->knobRect().center());
    QTRY_VERIFY(knob->editorState().isEditing());
    QTest::keyClicks(field, QStringLiteral("3"));
    const QString typed = field->text();
    QCOMPARE(knob->editorState().text(), typed);
    for (const float value : {0.3f, 0.35f}) {
        w.sim.push(address, {value});
        QTRY_COMPARE(float(knob->value()), value);
        QCOMPARE(field->text(), typed);
        QCOMPARE(knob->editorState().text(), typed);
    }

    // Escape drops the typing and shows the device's last value.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!knob->editorState().isEditing());
    QCOMPARE(knob->editorState().text(), knob->valueText());
    w.sim.push(address, {0.2f});
    QTRY_COMPARE(float(knob->value()), 0.2f);
    QCOMPARE(field->text(), knob->valueText());
}

void TestKnobFrames::anAssistiveToolReadsTheDeviceValue_data()
{
    QTest::addColumn<bool>("listeningFirst");

    QTest::newRow("a tool listening while the values come") << true;
    QTest::newRow("a tool that starts listening after them") << false;
}

void TestKnobFrames::anAssistiveToolReadsTheDeviceValue()
{
    QFETCH(bool, listeningFirst);

    const QString address = QStringLiteral("/send/1/shape/crop/left");
    test::ShellWindow w;
    QVERIFY(w.show(kSend1));
    QVERIFY(w.connect());
    RotaryKnob* knob = shownKnobOn(w, kSend1, address);
    QVERIFY(knob);
    const auto stopListening = qScopeGuard([] { QAccessible::setActive(false); });
    if (listeningFirst)
        QAccessible::setActive(true);

    for (const float value : {0.125f, 0.25f}) {
        w.sim.push(address, {value});
        QTRY_COMPARE(float(knob->value()), value);
    }
    QVERIFY(test::waitForFrame(knob));
    if (!listeningFirst)
        QAccessible::setActive(true);

    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(knob->valueEditor()->field());
    QVERIFY(field);
    QCOMPARE(field->text(QAccessible::Value), knob->valueText());
    // And each value after that.
    w.sim.push(address, {0.3f});
    QTRY_COMPARE(float(knob->value()), 0.3f);
    QCOMPARE(field->text(QAccessible::Value), knob->valueText());
}

void TestKnobFrames::typingAfterAStreamShowsAndSendsWhatIsTyped_data()
{
    QTest::addColumn<bool>("inDragBar");

    QTest::newRow("a tap on the centre") << false;
    QTest::newRow("a double tap, into the drag bar") << true;
}

void TestKnobFrames::typingAfterAStreamShowsAndSendsWhatIsTyped()
{
    QFETCH(bool, inDragBar);

    const QString address = QStringLiteral("/send/1/shape/crop/left");
    test::ShellWindow w;
    QVERIFY(w.show(kSend1));
    QVERIFY(w.connect());
    RotaryKnob* knob = shownKnobOn(w, kSend1, address);
    QVERIFY(knob);
    for (const float value : {0.125f, 0.25f, 0.3f}) {
        w.sim.push(address, {value});
        QTRY_COMPARE(float(knob->value()), value);
        QVERIFY(test::waitForFrame(knob));
    }

    QLineEdit* field = nullptr;
    if (inDragBar) {
        test::doubleTap(knob, knob->knobRect().center());
        QTRY_VERIFY(knob->dragBar());
        field = knob->dragBar()->editor()->field();
    } else {
        test::tap(knob, knob->knobRect().center());
        field = knob->valueEditor()->field();
    }
    QTRY_VERIFY(knob->editorState().isEditing());
    // The field shows what it holds, the value without its padding zeros.
    QCOMPARE(field->displayText(), field->text());
    if (inDragBar)
        QCOMPARE(field->selectedText(), field->text());
    else
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("0.2"));
    QCOMPARE(field->text(), QStringLiteral("0.2"));
    QCOMPARE(field->displayText(), QStringLiteral("0.2"));

    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(knob->value(), 0.2);
    QVERIFY(!knob->editorState().isEditing());
    QCOMPARE(knob->valueEditor()->field()->text(), knob->valueText());
    QTRY_VERIFY(!w.sim.receivedOn(address).isEmpty());
    QCOMPARE(w.sim.receivedOn(address).last().args.value(0).toFloat(), 0.2f);
}

QTEST_MAIN(TestKnobFrames)
#include "tst_knob_frames.moc"
