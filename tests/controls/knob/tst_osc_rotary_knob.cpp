// The OSC-bound knob against the device simulator over UDP on loopback: what
// goes on the wire, and when device values move the knob. The 50 ms quiet
// time after the user's changes runs on a fake clock.
#include "app/controls/knob/knob_drag_bar_overlay.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/shell/app_root.h"
#include "app/link/frame_tick.h"
#include "app/link/network.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pointer_input.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"
#include "tests/support/registry_push.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTest>

#include <chrono>
#include <cmath>
#include <memory>

using namespace velto;
using namespace std::chrono_literals;
using velto::sim::DeviceSim;
using velto::test::FakeClock;

namespace {

// Equals the path the segments "send/1" and "gain" give when joined. Where one segment carries the
// whole path, it is written without the leading slash.
const QString kAddress = QStringLiteral("/send/1/gain");

// The shared connected root with knob helpers; the knobs run on its fake
// clock.
struct Device : test::SimulatedDevice {
    Device()
        : SimulatedDevice({.time = FakeTime::Kept})
    {
    }

    // A knob under "send/1" > "gain", bound at once, on the fake clock.
    OscRotaryKnob* knob(OscRotaryKnobConfig config, QStringList segments = {"send/1", "gain"})
    {
        // Each segment becomes the parent of the next and the knob hangs under the last one, so
        // the nesting order is the address order: root > "send/1" > "gain" gives /send/1/gain.
        // With an empty list the knob sits directly under the root and gets no address.
        QWidget* parent = &root;
        for (const QString& s : segments)
            parent = new OscPathSegment(s, nullptr, parent);
        auto* k = new OscRotaryKnob(std::move(config), parent);
        k->setClock(clock);
        // Binding starts at the root, so a second call of knob() goes over the knobs made earlier
        // as well. The returned pointer belongs to its Qt parent and must not be deleted by the
        // test.
        OscBinding::bindTree(&root);
        return k;
    }

    // Holds only what has arrived so far. A test that expects a send has to wait for it, and one
    // that expects none has to let a round trip pass first, or the empty list proves nothing.
    QList<sim::SimMessage> sent() const { return sim.receivedOn(kAddress); }
    // Pushes a value and waits until the link has handed it to the registry.
    bool push(float value)
    {
        sim.push(kAddress, {value});
        return test::waitOnSocket([value] {
            const OscParam* p = OscRegistry::instance().allParams().find(kAddress);
            // The float widens to double without loss, so equality is exact. A value the registry
            // already holds ends the wait at once, so a push shows something only when it differs
            // from the one before.
            return p && p->value() == OscArgs{double(value)};
        });
    }
    void advance(std::chrono::milliseconds ms) { clock->advance(ms); }
};

// Drives the inner knob with window-coordinate mouse events.
struct Hand {
    RotaryKnob* knob;
    // The press point in the knob's own coordinates, from which the offsets of the moves and the
    // release are counted.
    QPointF grip{10, 4};

    void send(QEvent::Type type, QPointF local) { test::sendMouse(knob, type, local); }
    void press() { send(QEvent::MouseButtonPress, grip); }
    // The offset counts from the press, not from the last move: moveBy(40) and then moveBy(80) is
    // 80 px of travel in total. The full range takes 400 px, so on a 0..1 knob that is 0.1 and
    // then 0.2.
    void moveBy(double dx) { send(QEvent::MouseMove, grip + QPointF(dx, 0)); }
    // The tests pass the offset of the last move again, so that the release happens where the
    // pointer already is and brings no movement of its own.
    void release(double dx) { send(QEvent::MouseButtonRelease, grip + QPointF(dx, 0)); }
    void doubleTap() { test::doubleTap(knob, grip); }
};

OscRotaryKnobConfig range(double min, double max, double value)
{
    OscRotaryKnobConfig c;
    c.knob.min = min;
    c.knob.max = max;
    c.knob.value = value;
    return c;
}

// A float32 on the wire, read back.
double f32(double v)
{
    // 0.7 has no exact float32 form and comes back as about 0.69999999. QCOMPARE allows doubles
    // far less difference than that, so values that crossed the wire are compared with f32(0.7)
    // and local ones with 0.7.
    return double(float(v));
}

} // namespace

// A test with a _data slot runs once for each row of its table, and init() runs before each of
// these runs.
class TestOscRotaryKnob : public QObject {
    Q_OBJECT
private slots:
    // The registry is one instance for the whole process. Without the reset a value or address
    // from an earlier row would still be there, which would spoil the checks for an empty registry
    // and let push() return too early.
    void init() { OscRegistry::instance().resetForTesting(); }

    void wireTypes_data();
    void wireTypes();
    void receivedValueIsShownAndNeverSent();
    void deviceValuesWaitForFiftyMillisecondsOfStillness();
    void echoFilter_data();
    void echoFilter();
    void dragStreamsAndPushesMoveIt();
    void receivedArguments_data();
    void receivedArguments();
    void setValue_data();
    void setValue();
    void dragBarShowsTheGivenOrTheBoundAddress_data();
    void dragBarShowsTheGivenOrTheBoundAddress();
    void integerModeFormats_data();
    void integerModeFormats();
    void newRangeRequantises();
    void newDiameter_data();
    void newDiameter();
    void withoutSegmentsNothingIsSent();
    void disconnectedStillEchoes();
    void aShownDragKeepsItsValueThroughItsEchoes();
};

void TestOscRotaryKnob::wireTypes_data()
{
    QTest::addColumn<bool>("integer");
    QTest::addColumn<bool>("byDrag");
    QTest::addColumn<double>("target");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<double>("onWire");

    // A 0..100 knob at 0; a drag of 49.6 px reaches 12.4.
    QTest::newRow("integer drag to 12.4 sends int32 12") << true << true << 12.4 << "i" << 12.0;
    // The expected value goes through f32 because 12.4 is rounded on its way into a float32, while
    // 0.25 two rows down is exact and needs no conversion.
    QTest::newRow("real drag to 12.4 sends float32 12.4") << false << true << 12.4 << "f" << f32(12.4);
    // A half rounds up, 12.5 to 13, whereas 12.4 above rounds down to 12.
    QTest::newRow("integer setValue 12.5 sends int32 13") << true << false << 12.5 << "i" << 13.0;
    QTest::newRow("real setValue 0.25 sends float32") << false << false << 0.25 << "f" << 0.25;
}

void TestOscRotaryKnob::wireTypes()
{
    QFETCH(bool, integer);
    QFETCH(bool, byDrag);
    QFETCH(double, target);
    QFETCH(QString, tag);
    QFETCH(double, onWire);

    Device device;
    QVERIFY(device.connect());
    OscRotaryKnobConfig config = range(0, 100, 0);
    config.knob.integer = integer;
    OscRotaryKnob* knob = device.knob(config);
    if (byDrag) {
        Hand hand{knob->knob()};
        hand.press();
        // 400 px cover the 100 units of this knob, so one unit takes 4 px and 12.4 units take 49.6
        // px.
        hand.moveBy(target * 4.0);
        hand.release(target * 4.0);
    } else {
        knob->setValue(target, true, true);
    }

    // The datagram arrives some time after the call, so the count is polled. In the drag rows one
    // message also means that the release did not send the value a second time.
    QTRY_COMPARE(device.sent().size(), 1);
    const sim::SimMessage m = device.sent().first();
    QCOMPARE(m.typeTags, tag);
    QCOMPARE(m.args.size(), 1);
    QCOMPARE(m.args.first().toDouble(), onWire);
    // lastSent() keeps the value from before it was narrowed to float32: a real knob remembers
    // 12.4, not f32(12.4), and an integer knob the rounded 12. It is an optional, filled here
    // because the message has arrived.
    QCOMPARE(*knob->lastSent(), integer ? onWire : target);
}

void TestOscRotaryKnob::receivedValueIsShownAndNeverSent()
{
    Device device;
    QVERIFY(device.connect());
    int callbacks = 0;
    OscRotaryKnobConfig config = range(0, 1, 0.2);
    // Counts calls so the test can show that a device value moves the knob without being reported
    // as a change.
    config.onChanged = [&callbacks](double) { ++callbacks; };
    OscRotaryKnob* knob = device.knob(config);

    QVERIFY(device.push(0.7f));
    QCOMPARE(knob->value(), f32(0.7));
    QCOMPARE(knob->knob()->value(), f32(0.7));
    QCOMPARE(callbacks, 0);
    // Whatever the knob queued is out once a marker behind it is.
    QVERIFY(test::roundTrip(device.sim, device.network));
    QVERIFY(device.sent().isEmpty());
}

// On the fake clock, changes fall at 0 and 30 ms. A push at 60 ms is ignored, being 30 ms after
// the latest change, and one at 80 ms is applied, being 50 ms after it.
void TestOscRotaryKnob::deviceValuesWaitForFiftyMillisecondsOfStillness()
{
    Device device;
    QVERIFY(device.connect());
    OscRotaryKnob* knob = device.knob(range(0, 1, 0));
    Hand hand{knob->knob()};

    hand.press();
    hand.moveBy(40);
    QCOMPARE(knob->value(), 0.1);
    QVERIFY(device.push(0.9f));
    // push() has returned, so the registry already holds 0.9. The unchanged 0.1 therefore means
    // the knob turned the value down, not that it is still on its way.
    QCOMPARE(knob->value(), 0.1);

    // One quiet time from the latest change: 30 ms after a change at +30 ms
    // the knob still ignores the device, 60 ms after the first one.
    device.advance(30ms);
    hand.moveBy(80);
    device.advance(30ms);
    QVERIFY(device.push(0.8f));
    QCOMPARE(knob->value(), 0.2);
    QVERIFY(knob->isInteracting());

    // 50 ms after the latest change a device value between two updates is applied ...
    device.advance(20ms);
    // The quiet time is over at exactly 50 ms after the latest change, although the button is
    // still down. Holding the knob still does not keep the device out.
    QVERIFY(!knob->isInteracting());
    QVERIFY(device.push(0.7f));
    QCOMPARE(knob->value(), f32(0.7));

    // ... and the next update overrides it.
    hand.moveBy(120);
    // The drag goes on from the value at the press: 0 + 120/400 = 0.3. The 0.7 the device set in
    // between does not become a new starting point, or the result would be 1.0.
    QCOMPARE(knob->value(), 0.3);
    hand.release(120);
    // Three messages for the three moves. Neither the device values nor the release add one.
    QTRY_COMPARE(device.sent().size(), 3);
    QCOMPARE(device.sent().last().args.first().toDouble(), f32(0.3));
}

void TestOscRotaryKnob::echoFilter_data()
{
    QTest::addColumn<QList<float>>("pushes");
    QTest::addColumn<double>("shown");

    // After the knob sent 0.5 and its quiet time has passed.
    QTest::newRow("0.50005 is the echo and is ignored") << QList<float>{0.50005f} << 0.5;
    QTest::newRow("0.5002 is applied") << QList<float>{0.5002f} << f32(0.5002);
    QTest::newRow("device 0.8 then 0.5 ends at 0.5") << QList<float>{0.8f, 0.5f} << 0.5;
    // The same 0.50005 that the first row drops is applied here, because the 0.8 before it has
    // moved the knob away from what it sent. If the filter looked at the last sent value alone,
    // the knob would stay at 0.8.
    QTest::newRow("device 0.8 then 0.50005 ends near 0.5") << QList<float>{0.8f, 0.50005f} << f32(0.50005);
}

void TestOscRotaryKnob::echoFilter()
{
    QFETCH(QList<float>, pushes);
    QFETCH(double, shown);

    Device device;
    QVERIFY(device.connect());
    OscRotaryKnob* knob = device.knob(range(0, 1, 0));
    Hand hand{knob->knob()};
    hand.press();
    hand.moveBy(200);
    hand.release(200);
    QCOMPARE(knob->value(), 0.5);
    QTRY_COMPARE(device.sent().size(), 1);
    // Ends the quiet time first. Otherwise each push would be ignored for that reason and the rows
    // would say nothing about the echo filter.
    device.advance(50ms);

    for (float v : pushes)
        QVERIFY(device.push(v));
    QCOMPARE(knob->value(), shown);
    // Applying or ignoring a device value must not cause an answer; the one message is still the
    // 0.5 of the drag.
    QCOMPARE(device.sent().size(), 1);
}

void TestOscRotaryKnob::dragStreamsAndPushesMoveIt()
{
    Device device;
    QVERIFY(device.connect());
    QList<double> reported;
    OscRotaryKnobConfig config = range(0, 1, 0);
    config.onChanged = [&reported](double v) { reported << v; };
    OscRotaryKnob* knob = device.knob(config);
    Hand hand{knob->knob()};

    hand.press();
    // The four moves come directly after each other with no time between them on the fake clock.
    // Each still gets its own message, in order; none is merged into the next.
    for (int dx : {40, 80, 120, 160})
        hand.moveBy(dx);
    QTRY_COMPARE(device.sent().size(), 4);
    QList<double> onWire;
    for (const auto& m : device.sent()) {
        QCOMPARE(m.typeTags, QStringLiteral("f"));
        onWire << m.args.first().toDouble();
    }
    QCOMPARE(onWire, (QList<double>{f32(0.1), f32(0.2), f32(0.3), f32(0.4)}));
    // The callback gets the knob's own doubles, while the wire carries their float32 forms.
    QCOMPARE(reported, (QList<double>{0.1, 0.2, 0.3, 0.4}));
    hand.release(160);

    // Without this the push of 0.25 would fall into the quiet time of the last move and be
    // ignored.
    device.advance(50ms);
    QVERIFY(device.push(0.25f));
    QCOMPARE(knob->value(), 0.25);
    QCOMPARE(knob->knob()->valueText(), QStringLiteral("0.25"));
    QVERIFY(device.push(0.75f));
    QCOMPARE(knob->value(), 0.75);
    // Still the four of the drag: the two device values moved the knob but were not reported.
    QCOMPARE(reported.size(), 4);
    QVERIFY(test::roundTrip(device.sim, device.network));
    QCOMPARE(device.sent().size(), 4);
}

void TestOscRotaryKnob::receivedArguments_data()
{
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("shown");

    // A 0..100 knob at 30.
    QTest::newRow("a string is refused") << OscArgs{QStringLiteral("40")} << int(OscStatus::error) << 30.0;
    QTest::newRow("an empty message is refused") << OscArgs{} << int(OscStatus::error) << 30.0;
    QTest::newRow("a boolean is refused") << OscArgs{true} << int(OscStatus::error) << 30.0;
    // NaN has to be refused by a check of its own, since each ordering comparison with it is false
    // and clamping to 0..100 can let it through.
    QTest::newRow("NaN is refused") << OscArgs{std::nan("")} << int(OscStatus::error) << 30.0;
    // Out of range is no error: the value is clamped to the maximum and the status is ok.
    QTest::newRow("200 shows 100") << OscArgs{200.0} << int(OscStatus::ok) << 100.0;
    QTest::newRow("a whole number is taken") << OscArgs{7} << int(OscStatus::ok) << 7.0;
    QTest::newRow("only the first argument counts") << OscArgs{12.5, QStringLiteral("x")} << int(OscStatus::ok)
                                                    << 12.5;
}

void TestOscRotaryKnob::receivedArguments()
{
    QFETCH(OscArgs, args);
    QFETCH(int, status);
    QFETCH(double, shown);

    QWidget root;
    // No network and no binding are set up here. The handler is called directly, so its status can
    // be read and the new value is there when it returns.
    auto* segment = new OscPathSegment(QStringLiteral("send/1/gain"), nullptr, &root);
    int callbacks = 0;
    OscRotaryKnobConfig config = range(0, 100, 30);
    config.onChanged = [&callbacks](double) { ++callbacks; };
    auto* knob = new OscRotaryKnob(config, segment);
    QCOMPARE(int(knob->onOscMessage(args)), status);
    QCOMPARE(knob->value(), shown);
    QCOMPARE(knob->knob()->value(), shown);
    QCOMPARE(callbacks, 0);
}

void TestOscRotaryKnob::setValue_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("emitChanged");
    QTest::addColumn<bool>("sendOscNow");
    QTest::addColumn<bool>("sendOnChange");
    QTest::addColumn<double>("shown");
    QTest::addColumn<int>("callbacks");
    QTest::addColumn<bool>("sent");

    // A 0..1 knob at 0.3.
    QTest::newRow("0.30005 is the same value: nothing") << 0.30005 << true << true << true << 0.3 << 0 << false;
    QTest::newRow("0.3002 moves it and reports") << 0.3002 << true << false << true << 0.3002 << 1 << false;
    QTest::newRow("without emit it moves silently") << 0.3002 << false << false << true << 0.3002 << 0 << false;
    QTest::newRow("sendOscNow sends") << 0.6 << true << true << true << 0.6 << 1 << true;
    // The timing setting outranks the argument: with OscSendTiming::none a call that asks for a
    // send still sends nothing, yet it moves the knob and reports.
    QTest::newRow("sendOscNow without sendOnChange does not send") << 0.6 << true << true << false << 0.6 << 1
                                                                   << false;
    QTest::newRow("out of range is clamped") << 3.0 << true << false << true << 1.0 << 1 << false;
}

void TestOscRotaryKnob::setValue()
{
    QFETCH(double, x);
    QFETCH(bool, emitChanged);
    QFETCH(bool, sendOscNow);
    QFETCH(bool, sendOnChange);
    QFETCH(double, shown);
    QFETCH(int, callbacks);
    QFETCH(bool, sent);

    // The local echo of a send lands in the registry; nothing else writes it here.
    Network network;
    AppRoot root(&network);
    auto* segment = new OscPathSegment(QStringLiteral("send/1/gain"), nullptr, &root);
    int calls = 0;
    OscRotaryKnobConfig config = range(0, 1, 0.3);
    config.timing = sendOnChange ? OscSendTiming::everyChange : OscSendTiming::none;
    config.onChanged = [&calls](double) { ++calls; };
    auto* knob = new OscRotaryKnob(config, segment);
    OscBinding::bindTree(&root);

    // Qt Test fails a test when an announced message does not come. Announcing it just for the
    // sending rows therefore also checks that the send was attempted.
    if (sent)
        QTest::ignoreMessage(QtDebugMsg, "Not connected");
    knob->setValue(x, emitChanged, sendOscNow);
    QCOMPARE(knob->value(), shown);
    QCOMPARE(knob->knob()->value(), shown);
    QCOMPARE(calls, callbacks);
    const OscParam* param = OscRegistry::instance().allParams().find(kAddress);
    // Present in the rows that send nothing too: binding alone registers the address, with empty
    // arguments until a value is written.
    QVERIFY(param);
    QCOMPARE(param->value(), sent ? OscArgs{shown} : OscArgs{});
    QCOMPARE(knob->lastSent().has_value(), sent);
}

void TestOscRotaryKnob::dragBarShowsTheGivenOrTheBoundAddress_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    QTest::newRow("given address is shown") << "/send/1/color/gain" << "/send/1/color/gain";
    QTest::newRow("else the bound address") << "" << "/send/1/gain";
}

void TestOscRotaryKnob::dragBarShowsTheGivenOrTheBoundAddress()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);

    Device device;
    QVERIFY(device.connect());
    OscRotaryKnobConfig config = range(0, 1, 0.5);
    // Affects just what the drag bar displays. The address used for binding and sending comes from
    // the segments.
    config.knob.oscAddress = given;
    OscRotaryKnob* knob = device.knob(config);
    device.root.resize(1000, 600);
    device.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));

    Hand hand{knob->knob()};
    // The drag bar exists once the double tap has pinned the knob, so it is fetched after this and
    // not before.
    hand.doubleTap();
    QVERIFY(knob->knob()->dragBar());
    QCOMPARE(knob->knob()->dragBar()->address(), shown);
    QVERIFY(knob->knob()->dragBar()->addressRow());

    // Binding and sending stay on the path address.
    QCOMPARE(knob->boundAddress(), kAddress);
    knob->setValue(0.75, true, true);
    QTRY_COMPARE(device.sent().size(), 1);
    // With an empty given address there is nothing to look up, so the check counts for the other
    // row. The message on the path address has arrived by now, so one sent to the given address
    // instead would not go unnoticed.
    QVERIFY(device.sim.receivedOn(given).isEmpty() || given.isEmpty());
}

void TestOscRotaryKnob::integerModeFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("text");
    // A format with decimals is replaced in the inner knob's config, whereas %.1f below is kept as
    // it is and yet shows none. All rows show 12.4 rounded to 12, with a leading zero.
    QTest::newRow("%.2f becomes %.0f") << "%.2f" << "%.0f" << "012";
    QTest::newRow("%.1f passes, shown without decimals") << "%.1f" << "%.1f" << "012";
    QTest::newRow("%d passes") << "%d" << "%d" << "012";
}

void TestOscRotaryKnob::integerModeFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, inner);
    QFETCH(QString, text);
    OscRotaryKnobConfig config = range(0, 100, 12.4);
    config.knob.integer = true;
    config.knob.format = format;
    // Built without a parent, so there is no path, and the rounding seen below happens in the
    // constructor.
    OscRotaryKnob knob(config);
    QCOMPARE(knob.value(), 12.0);
    QCOMPARE(knob.knob()->config().format, inner);
    QCOMPARE(knob.knob()->valueText(), text);
}

void TestOscRotaryKnob::newRangeRequantises()
{
    OscRotaryKnobConfig config = range(0, 1, 0.8);
    OscRotaryKnob knob(config);
    // A new value field alone is not read again.
    config.knob.value = 0.2;
    knob.setConfig(config);
    QCOMPARE(knob.value(), 0.8);
    config.knob.max = 0.5;
    knob.setConfig(config);
    // The current 0.8 is clamped to the new maximum. The config still says 0.2 at this point, so
    // 0.5 also shows that the changed range does not make the knob read that field.
    QCOMPARE(knob.value(), 0.5);
    QCOMPARE(knob.knob()->value(), 0.5);
}

void TestOscRotaryKnob::newDiameter_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("next");
    QTest::newRow("the same") << 60.0 << 60.0;
    QTest::newRow("larger") << 60.0 << 72.5;
    QTest::newRow("smaller") << 60.0 << 30.0;
    QTest::newRow("to nothing") << 60.0 << 0.0;
}

void TestOscRotaryKnob::newDiameter()
{
    QFETCH(double, start);
    QFETCH(double, next);
    OscRotaryKnobConfig config = range(0, 1, 0.8);
    config.knob.diameter = start;
    OscRotaryKnob knob(config);
    const QSize before = knob.knob()->sizeHint();
    // The result tells whether anything changed: false for 60 to 60, true for 60 to 0. Zero is
    // taken like other diameters.
    QCOMPARE(knob.setDiameter(next), next != start);
    QCOMPARE(knob.config().knob.diameter, next);
    QCOMPARE(knob.knob()->config().diameter, next);
    // The size hint has to follow the diameter, as a layout around the knob relies on it; it stays
    // equal in the row that changes nothing.
    QCOMPARE(knob.knob()->sizeHint() == before, next == start);
    // The value is the knob's own, not the config's.
    QCOMPARE(knob.value(), 0.8);
}

void TestOscRotaryKnob::withoutSegmentsNothingIsSent()
{
    Device device;
    QVERIFY(device.connect());
    QList<double> reported;
    OscRotaryKnobConfig config = range(0, 1, 0);
    config.onChanged = [&reported](double v) { reported << v; };
    OscRotaryKnob* knob = device.knob(config, {});
    QCOMPARE(knob->boundAddress(), QString());
    Hand hand{knob->knob()};
    hand.press();
    hand.moveBy(40);
    hand.release(40);
    // The knob still works locally: 40 px of 400 give 0.1, reported once for the move and not
    // again for the release.
    QCOMPARE(reported, QList<double>{0.1});
    QVERIFY(OscRegistry::instance().allParams().isEmpty());
    QVERIFY(test::roundTrip(device.sim, device.network));
    // Looks at everything the simulator received, not just at kAddress, since a knob without a
    // path might send to some other address.
    for (const auto& m : device.sim.received())
        QVERIFY2(m.address == QLatin1String("/sync") || m.address == QLatin1String("/ack")
                     || m.address == QLatin1String("/test/round_trip"),
                 qPrintable(m.address));
}

void TestOscRotaryKnob::disconnectedStillEchoes()
{
    Network network;
    AppRoot root(&network);
    // mid(1) drops the leading slash. Each knob gets a segment of its own with the same path, so
    // the two share nothing but the address.
    auto* a = new OscRotaryKnob(range(0, 1, 0), new OscPathSegment(kAddress.mid(1), nullptr, &root));
    auto* b = new OscRotaryKnob(range(0, 1, 0), new OscPathSegment(kAddress.mid(1), nullptr, &root));
    OscBinding::bindTree(&root);

    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    a->setValue(0.4, true, true);
    QCOMPARE(a->value(), 0.4);
    // Recorded although nothing could leave the machine: lastSent() follows the attempt, not the
    // delivery.
    QCOMPARE(a->lastSent(), std::optional<double>(0.4));
    // The other knob on the address follows the echo.
    QCOMPARE(b->value(), 0.4);
}

void TestOscRotaryKnob::aShownDragKeepsItsValueThroughItsEchoes()
{
    // The device echoes every set; values reach shown knobs on the frame.
    Device device;
    QVERIFY(device.connect(true));
    int changes = 0;
    OscRotaryKnobConfig config = range(0, 1, 0);
    config.onChanged = [&changes](double) { ++changes; };
    OscRotaryKnob* dragged = device.knob(config);
    // Builds a second chain of segments with the same names, so both knobs are bound to one
    // address while only the first is turned.
    OscRotaryKnob* other = device.knob(range(0, 1, 0));
    device.root.resize(1000, 600);
    device.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));

    Hand hand{dragged->knob()};
    hand.press();
    hand.moveBy(40);
    hand.moveBy(80);
    QCOMPARE(dragged->value(), 0.2);
    // Both sets came back from the device while the user was still turning.
    QVERIFY(test::waitOnSocket([&] { return device.sent().size() == 2; }));
    // Waits for f32(0.2) on purpose. The knob's local echo puts the plain double 0.2 into the
    // registry, so the float32 form can only have come back from the device.
    QVERIFY(test::waitOnSocket([] {
        const OscParam* p = OscRegistry::instance().allParams().find(kAddress);
        return p && p->value() == OscArgs{f32(0.2)};
    }));
    // The cast cuts the frame to whole milliseconds, and the extra one makes sure that a full
    // frame has passed.
    device.advance(std::chrono::duration_cast<std::chrono::milliseconds>(FrameTick::kFrame) + 1ms);
    // The plain 0.2 shows that the dragged knob did not take its own echo; had it done so, it
    // would hold f32(0.2) like the other knob.
    QCOMPARE(dragged->value(), 0.2);
    QCOMPARE(other->value(), f32(0.2));
    hand.release(80);
    // The end of the quiet time must not bring up the ignored echo afterwards, so the value is
    // checked again.
    device.advance(50ms);
    QCOMPARE(dragged->value(), 0.2);
    QCOMPARE(changes, 2);

    // After the quiet time the device moves both on the next frame.
    QVERIFY(device.push(0.7f));
    device.advance(std::chrono::duration_cast<std::chrono::milliseconds>(FrameTick::kFrame) + 1ms);
    QCOMPARE(dragged->value(), f32(0.7));
    QCOMPARE(other->value(), f32(0.7));
    // The count of the two moves. Neither the echoes nor the 0.7 from the device called back.
    QCOMPARE(changes, 2);
}

// Creates the application object that widgets need and runs the slots. The include after it is
// needed because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestOscRotaryKnob)
#include "tst_osc_rotary_knob.moc"
