// The compact picture-in-picture block against the device simulator over
// UDP on loopback: the five-message sequence in order and wire type, the
// reduced send on a weight change, values heard from the device (clamped,
// unreadable, late or never answered) and the alpha slider inside a group.
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/link/osc_registry.h"
#include "app/send/sources/send_overlay_compact_controls.h"
#include "tests/send/send_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/sim_sources.h"
#include "tests/support/socket_wait.h"
#include "tests/support/registry_push.h"
#include "tests/support/frame_wait.h"

#include <QTest>

#include <cmath>

using namespace velto;
using velto::test::SendDevice;

namespace {

using Key = PipMixModel::Key;

// The address lies outside /send/, so pipMessages leaves the markers out of the lists that the
// tests compare.
const QString kMarker = QStringLiteral("/test/marker");

// "key tag value" for each pip message the device got, in arrival order.
QStringList pipMessages(const sim::DeviceSim& sim)
{
    QStringList out;
    for (const auto& m : sim.received()) {
        if (!m.address.startsWith(QLatin1String("/send/")))
            continue;
        // Only the last part of the address is kept, so the send and pip numbers are lost here.
        // The sequences test checks those separately.
        const QString key = m.address.section(QLatin1Char('/'), -1);
        const QVariant v = m.args.value(0);
        QString value;
        // OSC type f is a 32-bit float, so 0.7 comes back as about 0.69999999. Six significant
        // digits print it as 0.7 again and still keep 0.74985 apart from 0.75.
        if (m.typeTags == QLatin1String("f"))
            value = QString::number(v.toDouble(), 'g', 6);
        else if (m.typeTags == QLatin1String("i"))
            value = QString::number(v.toInt());
        // For tags other than f and i the value stays empty and the space is dropped with it. A
        // boolean is thus just its tag, as in "enabled T".
        out << QStringLiteral("%1 %2%3").arg(key, m.typeTags, value.isEmpty() ? QString() : QLatin1Char(' ') + value);
    }
    return out;
}

// Runs one step of a row's script on the block: "alpha 0.3", "y 100",
// "c 40", "reverse on", "mix 0.75 in" or "mix 1 out".
void run(SendOverlayCompactControls* block, const QString& script)
{
    // Steps are split at semicolons and then at spaces, with empty parts skipped, so the blank
    // after a semicolon does no harm and an empty script does nothing. Every verb needs its
    // argument, and mix needs two: the weight, then in or out.
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList w = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A failed check here leaves only this function. The failure is recorded, but the calling
        // test goes on to its next line.
        QVERIFY2(!w.isEmpty(), qPrintable(step));
        const QString verb = w[0];
        if (verb == QLatin1String("alpha"))
            block->changeAlpha(w[1].toDouble());
        else if (verb == QLatin1String("y"))
            block->changeYKey(w[1].toDouble());
        else if (verb == QLatin1String("c"))
            block->changeCKey(w[1].toDouble());
        else if (verb == QLatin1String("reverse"))
            block->changeKeyReverse(w[1] == QLatin1String("on"));
        else if (verb == QLatin1String("mix"))
            block->setMix(w[1].toDouble(), w[2] == QLatin1String("in"));
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// Waits until the marker sent after everything else has arrived, so that
// what the device got before it is all there is.
bool flush(SendDevice& device)
{
    // Earlier markers may still be in the list, so the wait is for one more than before and not
    // for the first. This lets a test flush several times.
    const qsizetype before = device.sim.receivedOn(kMarker).size();
    if (!device.network.sendOscMessage(kMarker, {1}))
        return false;
    return test::waitOnSocket([&device, before] { return device.sim.receivedOn(kMarker).size() > before; });
}

} // namespace

// Each test makes its own device and block and drives the block through its public calls or
// through pushed values. It then flushes before reading what the device got, because the messages
// travel over a real socket. The parameter registry is the one thing shared between tests.
class TestOverlayCompactControls : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row. Blocks take their first values from this
    // process-wide registry, so values cached by an earlier row would otherwise show up in the
    // next block.
    void init() { OscRegistry::instance().resetForTesting(); }

    void sequences_data();
    void sequences();
    void receivedValues_data();
    void receivedValues();
    void primesFromTheRegistry();
    void sliderInAGroupReturnsToTheWeight();
    void deviceAnswers_data();
    void deviceAnswers();
    void knobSizes_data();
    void knobSizes();
};

void TestOverlayCompactControls::sequences_data()
{
    // Weight and group membership go to the block's constructor. The setup script brings the block
    // to a state and its messages are thrown away, so only those of the action are compared with
    // the sent column.
    QTest::addColumn<double>("weight");
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("keyReverse");

    // A key above 0 makes the blend 1, and that is enough for enabled T even though alpha is still
    // 0.
    QTest::newRow("fresh block, C key 40")
        << 1.0 << false << "" << "c 40"
        << QStringList{"enabled T", "opaque_blend i 1", "alpha f 0", "opaque_thres_y i 0", "opaque_thres_c i 40"}
        << false;
    // With both keys at 0 the blend is 0, and here alpha above 0 is what turns the picture on.
    QTest::newRow("fresh block, alpha 0.5")
        << 1.0 << false << "" << "alpha 0.5"
        << QStringList{"enabled T", "opaque_blend i 0", "alpha f 0.5", "opaque_thres_y i 0", "opaque_thres_c i 0"}
        << false;
    // Key reverse needs a key to act on. With both at 0 it falls back to off, and with blend 0 and
    // alpha 0 nothing is left to show, so enabled is F.
    QTest::newRow("no keys: key reverse sends blend 0 and turns off")
        << 1.0 << false << "" << "reverse on"
        << QStringList{"enabled F", "opaque_blend i 0", "alpha f 0", "opaque_thres_y i 0", "opaque_thres_c i 0"}
        << false;
    QTest::newRow("Y key 100, key reverse: blend 2")
        << 1.0 << false << "y 100" << "reverse on"
        << QStringList{"enabled T", "opaque_blend i 2", "alpha f 0", "opaque_thres_y i 100", "opaque_thres_c i 0"}
        << true;
    // Both values are exact halves above an even number: 1234.5 gives 1235 and 12.5 gives 13.
    // Rounding halves to even would give 1234 and 12.
    QTest::newRow("keys round halves away from zero")
        << 1.0 << false << "y 1234.5" << "c 12.5"
        << QStringList{"enabled T", "opaque_blend i 1", "alpha f 0", "opaque_thres_y i 1235", "opaque_thres_c i 13"}
        << false;
    // Each step sends its own five messages. The second clamps -4 to 0, where the C key already
    // was, and the full set still goes out.
    QTest::newRow("keys past their ends are clamped")
        << 1.0 << false << "" << "y 9000; c -4"
        << QStringList{"enabled T",        "opaque_blend i 1",   "alpha f 0",          "opaque_thres_y i 4095",
                       "opaque_thres_c i 0", "enabled T",          "opaque_blend i 1",   "alpha f 0",
                       "opaque_thres_y i 4095", "opaque_thres_c i 0"}
        << false;
    // The block's own alpha becomes 0.3, but inside a group the weight is sent in its place: 1 -
    // 0.25 = 0.75.
    QTest::newRow("in group A at 0.25: the alpha sent is the weight")
        << 0.75 << true << "" << "alpha 0.3"
        << QStringList{"enabled T", "opaque_blend i 0", "alpha f 0.75", "opaque_thres_y i 0", "opaque_thres_c i 0"}
        << false;
    // Group membership changes, so the full set is sent. The alpha is the weight 0.25 itself and
    // not the product with the own alpha, 0.6 x 0.25 = 0.15.
    QTest::newRow("joining a group sends all five")
        << 1.0 << false << "alpha 0.6" << "mix 0.25 in"
        << QStringList{"enabled T", "opaque_blend i 0", "alpha f 0.25", "opaque_thres_y i 0", "opaque_thres_c i 0"}
        << false;
    // While in the group the device got 0.5, but the block kept the user's 0.6 and sends it as
    // soon as it is out.
    QTest::newRow("leaving a group sends the own alpha")
        << 0.5 << true << "alpha 0.6" << "mix 1 out"
        << QStringList{"enabled T", "opaque_blend i 0", "alpha f 0.6", "opaque_thres_y i 0", "opaque_thres_c i 0"}
        << false;
    // Membership stays the same and only the weight moves, so the reduced pair goes out without
    // blend and keys.
    QTest::newRow("group at weight 0: enabled F")
        << 0.5 << true << "" << "mix 0 in"
        << QStringList{"enabled F", "alpha f 0"} << false;
    QTest::newRow("weight 0.75 to 0.7: enabled and alpha only")
        << 0.75 << true << "" << "mix 0.7 in" << QStringList{"enabled T", "alpha f 0.7"} << false;
    // The step is 0.00005, under the 1e-4 that a weight must move before it is sent.
    QTest::newRow("weight 0.75 to 0.74995: nothing")
        << 0.75 << true << "" << "mix 0.74995 in" << QStringList{} << false;
    // The distance is measured from the weight last sent, not the one last set. 0.74995 is not
    // sent, so 0.74985 is compared with 0.75, and the difference of 0.00015 goes out. Otherwise a
    // slow fade of tiny steps would never reach the device.
    QTest::newRow("steps below 1e-4 add up: 0.75, 0.74995, 0.74985")
        << 0.75 << true << "mix 0.74995 in" << "mix 0.74985 in" << QStringList{"enabled T", "alpha f 0.74985"}
        << false;
    // The last step is again only 0.00005, but reaching exactly 1 or 0 is sent whatever its size.
    // Without that the device would stay just short of the end of the fade.
    QTest::newRow("the end of a fade goes out: 0.99995 to 1")
        << 0.5 << true << "mix 0.99995 in" << "mix 1 in" << QStringList{"enabled T", "alpha f 1"} << false;
    QTest::newRow("the end of a fade goes out: 0.00005 to 0")
        << 0.5 << true << "mix 0.00005 in" << "mix 0 in" << QStringList{"enabled F", "alpha f 0"} << false;
    QTest::newRow("same configuration again: nothing")
        << 0.75 << true << "" << "mix 0.75 in" << QStringList{} << false;
    // Outside a group the weight does not scale alpha: it halves, the reduced pair is still sent,
    // and the alpha in it stays 0.4.
    QTest::newRow("outside a group a weight change sends the own alpha")
        << 1.0 << false << "alpha 0.4" << "mix 0.5 out" << QStringList{"enabled T", "alpha f 0.4"} << false;
}

void TestOverlayCompactControls::sequences()
{
    QFETCH(double, weight);
    QFETCH(bool, inGroup);
    QFETCH(QString, setup);
    QFETCH(QString, action);
    QFETCH(QStringList, sent);
    QFETCH(bool, keyReverse);

    SendDevice device;
    QVERIFY(device.connect());
    auto* block = device.place(new SendOverlayCompactControls(2, 4, weight, inGroup), {});
    QCOMPARE(block->addressOf(Key::alpha), QStringLiteral("/send/2/pip/4/alpha"));
    run(block, setup);
    // The setup's messages must have arrived before the list is cleared, or late ones would be
    // counted as the action's.
    QVERIFY(flush(device));
    device.sim.clearReceived();

    run(block, action);
    QVERIFY(flush(device));
    QCOMPARE(pipMessages(device.sim), sent);
    // The comparison above sees only the key names, so a message sent to another pair would look
    // right there. The full prefix is checked here.
    for (const auto& m : device.sim.received()) {
        if (m.address.startsWith(QLatin1String("/send/")))
            QVERIFY2(m.address.startsWith(QLatin1String("/send/2/pip/4/")), qPrintable(m.address));
    }
    // The icon must agree with the model, also where the request to reverse was turned down for
    // want of a key.
    QCOMPARE(block->model().keyReverse(), keyReverse);
    QCOMPARE(block->keyReverseIcon()->isOn(), keyReverse);
}

void TestOverlayCompactControls::receivedValues_data()
{
    QTest::addColumn<double>("weight");
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantList>("values");
    // The expected alpha is the block's own, as the model keeps it, and not the value the device
    // reported.
    QTest::addColumn<double>("alpha");
    QTest::addColumn<double>("yKey");
    QTest::addColumn<double>("cKey");
    QTest::addColumn<bool>("keyReverse");

    QTest::newRow("Y key 5000 is clamped to 4095")
        << 1.0 << false << "" << "opaque_thres_y" << QVariantList{5000} << 0.0 << 4095.0 << 0.0 << false;
    QTest::newRow("C key 300 is clamped to 255")
        << 1.0 << false << "" << "opaque_thres_c" << QVariantList{300} << 0.0 << 0.0 << 255.0 << false;
    QTest::newRow("C key -3 is clamped to 0")
        << 1.0 << false << "c 10" << "opaque_thres_c" << QVariantList{-3} << 0.0 << 0.0 << 0.0 << false;
    QTest::newRow("Y key as text")
        << 1.0 << false << "" << "opaque_thres_y" << QVariantList{QStringLiteral("250")} << 0.0 << 250.0 << 0.0
        << false;
    // 300 arrives first and is kept. The text cannot be read as a number, so the key stays at 300
    // and does not drop to 0.
    QTest::newRow("unreadable Y key falls back to the last heard")
        << 1.0 << false << "" << "opaque_thres_y" << QVariantList{300, QStringLiteral("lots")} << 0.0 << 300.0 << 0.0
        << false;
    QTest::newRow("alpha 1.5 is clamped to 1")
        << 1.0 << false << "" << "alpha" << QVariantList{1.5} << 1.0 << 0.0 << 0.0 << false;
    // A report this close to the value already held does not move it, while the 0.5 in the next
    // row is far enough away to be taken.
    QTest::newRow("alpha 0.995 beside 1.0 is ignored")
        << 1.0 << false << "alpha 1" << "alpha" << QVariantList{0.995} << 1.0 << 0.0 << 0.0 << false;
    QTest::newRow("alpha 0.5 at weight 1")
        << 1.0 << false << "alpha 1" << "alpha" << QVariantList{0.5} << 0.5 << 0.0 << 0.0 << false;
    // The report is divided by the weight to get back to the cell's own alpha: 0.25 / 0.5 = 0.5.
    QTest::newRow("alpha 0.25 in a group at weight 0.5 is 0.5 of the cell")
        << 0.5 << true << "" << "alpha" << QVariantList{0.25} << 0.5 << 0.0 << 0.0 << false;
    // At weight 0 there is no such division, so the report says nothing about the own alpha, which
    // stays 0.3.
    QTest::newRow("alpha at weight 0 changes nothing")
        << 0.0 << true << "alpha 0.3" << "alpha" << QVariantList{0.8} << 0.3 << 0.0 << 0.0 << false;
    QTest::newRow("blend 7 is clamped to 2: key reverse on")
        << 1.0 << false << "" << "opaque_blend" << QVariantList{7} << 0.0 << 0.0 << 0.0 << true;
    // Both values are pushed in turn: 2 switches key reverse on and 1 switches it off again, so
    // the block follows the latest report.
    QTest::newRow("blend 1 after 2 turns key reverse off")
        << 1.0 << false << "" << "opaque_blend" << QVariantList{2, 1} << 0.0 << 0.0 << 0.0 << false;
    QTest::newRow("blend as real 2.7 truncates to 2")
        << 1.0 << false << "" << "opaque_blend" << QVariantList{2.7} << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("blend as text 2")
        << 1.0 << false << "" << "opaque_blend" << QVariantList{QStringLiteral("2")} << 0.0 << 0.0 << 0.0 << true;
}

// Values the device pushes on the pair's addresses.
void TestOverlayCompactControls::receivedValues()
{
    QFETCH(double, weight);
    QFETCH(bool, inGroup);
    QFETCH(QString, setup);
    QFETCH(QString, key);
    QFETCH(QVariantList, values);
    QFETCH(double, alpha);
    QFETCH(double, yKey);
    QFETCH(double, cKey);
    QFETCH(bool, keyReverse);

    SendDevice device;
    QVERIFY(device.connect());
    auto* block = device.place(new SendOverlayCompactControls(1, 3, weight, inGroup), {});
    run(block, setup);
    const QString address = QStringLiteral("/send/1/pip/3/") + key;
    int heard = 0;
    const OscListener count([&heard](const OscArgs&) { ++heard; });
    // A second listener on the same address counts what the registry hands on, so the checks below
    // wait until all the pushed values have been delivered.
    OscRegistry::instance().registerListener(address, count);
    for (const QVariant& v : values)
        device.sim.push(address, {v});
    QTRY_COMPARE(heard, values.size());
    // The listener refers to a local counter and the registry outlives this function, so it has to
    // be taken out again.
    OscRegistry::instance().unregisterListener(address, count);

    QVERIFY(std::abs(block->model().alpha() - alpha) < 1e-6);
    QCOMPARE(block->model().yKey(), yKey);
    QCOMPARE(block->model().cKey(), cKey);
    QCOMPARE(block->model().keyReverse(), keyReverse);
    QCOMPARE(block->yKeyKnob()->value(), yKey);
    QCOMPARE(block->cKeyKnob()->value(), cKey);
    // The slider works in percent of the effective alpha, so an own alpha of 0.5 outside a group
    // reads 50. The knobs show the keys in their own units.
    QVERIFY(std::abs(block->alphaSlider()->value() - block->model().effectiveAlpha() * 100) < 1e-6);
}

// A block made after the device reported shows the cached values at once
// and sends nothing.
void TestOverlayCompactControls::primesFromTheRegistry()
{
    SendDevice device;
    QVERIFY(device.connect());
    auto& registry = OscRegistry::instance();
    // A blend of 2 is the cached form of key reverse on, which is why the model is expected to
    // have it set below.
    const std::pair<const char*, OscArg> cached[] = {
        {"/send/3/pip/1/opaque_blend", OscArg(2)},
        {"/send/3/pip/1/alpha", OscArg(0.4)},
        {"/send/3/pip/1/opaque_thres_y", OscArg(700)},
        {"/send/3/pip/1/opaque_thres_c", OscArg(20)},
    };
    for (const auto& [address, value] : cached) {
        registry.registerAddress(QString::fromLatin1(address));
        // Nobody listens yet, so the value is only remembered by the registry until the block is
        // made.
        registry.dispatch(QString::fromLatin1(address), {value});
    }
    auto* block = device.place(new SendOverlayCompactControls(3, 1), {});
    QVERIFY(std::abs(block->model().alpha() - 0.4) < 1e-9);
    QCOMPARE(block->model().yKey(), 700.0);
    QCOMPARE(block->model().cKey(), 20.0);
    QVERIFY(block->model().keyReverse());
    // Taking over cached values must not echo them to the device. The flush makes the empty list
    // meaningful, since anything sent earlier would have arrived by now.
    QVERIFY(flush(device));
    QCOMPARE(pipMessages(device.sim), QStringList{});

    // The registry lives on after the block, so the block has to remove its listeners when it is
    // destroyed. One left behind would be called for an object that no longer exists.
    delete block;
    for (const auto& [address, value] : cached)
        QVERIFY(registry.allParams().find(QString::fromLatin1(address))->listeners().isEmpty());
}

// Dragging the slider of a cell in group A at crossfade 0.25 still sends
// alpha 0.75, and once the pointer is up the slider shows 75 again.
void TestOverlayCompactControls::sliderInAGroupReturnsToTheWeight()
{
    SendDevice device;
    QVERIFY(device.connect());
    auto* block = device.place(new SendOverlayCompactControls(1, 2, 0.75, true), {});
    block->setGeometry(0, 0, 300, 260);
    device.root.resize(1200, 800);
    device.root.show();
    NeumorphicSlider* slider = block->alphaSlider();
    // The pointer positions below are computed from the slider's height, so the layout has to
    // settle first.
    QTRY_VERIFY(slider->height() > 100);
    QCOMPARE(slider->value(), 75.0);

    // 100 is at the top, so a value of 75 puts the thumb a quarter of the way down.
    const QPointF thumb(slider->width() / 2.0, slider->height() * 0.25);
    test::press(slider, thumb);
    test::sendMouse(slider, QEvent::MouseMove, thumb + QPointF(0, 60));
    // While the button is held, the slider follows the pointer and not the weight.
    QVERIFY(slider->value() < 70);
    test::release(slider, thumb + QPointF(0, 60));
    QTRY_COMPARE(slider->value(), 75.0);
    QVERIFY(flush(device));
    const QStringList sent = pipMessages(device.sim);
    // The loop below would pass on an empty list, so it is first made certain that the drag sent
    // something.
    QVERIFY(!sent.isEmpty());
    for (const QString& m : sent) {
        if (m.startsWith(QLatin1String("alpha")))
            QCOMPARE(m, QStringLiteral("alpha f 0.75"));
    }
    // The drag was not lost: the block's own alpha followed it and is kept for when the cell
    // leaves the group. Only the sent and the shown value are held at the weight.
    QVERIFY(block->model().alpha() < 0.7);
}

void TestOverlayCompactControls::deviceAnswers_data()
{
    QTest::addColumn<QString>("answers");
    QTest::addColumn<double>("cKey");

    QTest::newRow("at once") << "prompt" << 60.0;
    // Both answers are held back until the clock is moved on, so the answer 40 arrives after the
    // user has already gone on to 60.
    QTest::newRow("late, after the next change") << "late" << 60.0;
    QTest::newRow("never") << "never" << 60.0;
}

// The device answers every set with what it keeps. However the answers
// come, the block ends at the user's last value, and the device holds it.
void TestOverlayCompactControls::deviceAnswers()
{
    QFETCH(QString, answers);
    QFETCH(double, cKey);

    SendDevice device;
    sim::SimSources* sources = sim::installSourceHandlers(device.sim);
    QVERIFY(device.connect());
    // Delays run on this clock and not on real time, so the late answers come exactly when the
    // test advances it.
    auto clock = std::make_shared<test::FakeClock>();
    if (answers == QLatin1String("late")) {
        device.sim.setDelayClock(clock);
        device.sim.setDelayMs(500);
    }
    sources->setSilentAll(answers == QLatin1String("never"));
    auto* block = device.place(new SendOverlayCompactControls(1, 4), {});

    block->changeCKey(40);
    QVERIFY(flush(device));
    block->changeCKey(60);
    QVERIFY(flush(device));
    // The device holds 60 before any late answer is let out, so what follows tests only how the
    // block takes the answers.
    QCOMPARE(sources->pip(1, 4, QStringLiteral("opaque_thres_c")).toInt(), 60);
    // The late answers come now, in the order they were asked.
    clock->advance(std::chrono::milliseconds(600));
    // 600 ms is past the delay of 500, so both held answers are due now, the one for 40 ahead of
    // the one for 60.
    QVERIFY(flush(device));
    // Read by the link behind a marker, and handed on with the frame.
    QVERIFY(test::roundTrip(device.sim, device.network));
    QVERIFY(test::waitForFrame(block));
    QCOMPARE(block->model().cKey(), cKey);
    QCOMPARE(block->cKeyKnob()->value(), cKey);
    // Two changes of five messages each make ten. A higher count would mean that the block had
    // replied to an answer by sending again.
    QCOMPARE(sources->pipLog().size(), 10);
}

void TestOverlayCompactControls::knobSizes_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("size");

    // 44 and 68 are the limits of the knob size. Between them it is 4 x u x 0.92, so the 1600 wide
    // page with u = 16 gives 58.88.
    QTest::newRow("narrow page: 44") << 600.0 << 44.0;
    QTest::newRow("1200 wide: 4 x 12 x 0.92") << 1200.0 << 44.16;
    QTest::newRow("1600 wide") << 1600.0 << 58.88;
    QTest::newRow("wide page: 68") << 3000.0 << 68.0;
}

void TestOverlayCompactControls::knobSizes()
{
    QFETCH(double, width);
    QFETCH(double, size);

    SendDevice device;
    // The page gets its tokens before the block is placed on it, so that the block is sized from
    // this width.
    device.page->setTokens(GridTokens(width));
    auto* block = device.place(new SendOverlayCompactControls(1, 2), {});
    QVERIFY(std::abs(block->yKeyKnob()->config().diameter - size) < 1e-9);
    QVERIFY(std::abs(block->cKeyKnob()->config().diameter - size) < 1e-9);
    const double u = GridTokens(width).u();
    // The slider is as long as two knobs, two grid units and 20 more. At 1200 wide that is 88.32 +
    // 24 + 20 = 132.32.
    QVERIFY(std::abs(*block->alphaSlider()->config().length - (2 * size + 2 * u + 20)) < 1e-9);
}

QTEST_MAIN(TestOverlayCompactControls)
#include "tst_overlay_compact_controls.moc"
