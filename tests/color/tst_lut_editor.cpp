// The curves editor against the device simulator over UDP on loopback: what
// each edit puts on the wire, what device pushes change, and the pointer
// rules. The long press and the lock flash run on a fake clock.
#include "app/color/lut_editor.h"
#include "app/color/lut_painter.h"
#include "app/color/lut_plot.h"
#include "app/color/posterize_button.h"
#include "app/controls/common/app_button.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/link/network.h"
#include "app/link/osc_binding.h"
#include "app/link/osc_registry.h"
#include "app/shell/app_root.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pointer_input.h"
#include "tests/support/socket_wait.h"
#include "tests/support/simulated_device.h"
#include "tests/support/registry_push.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

using namespace velto;
using namespace std::chrono_literals;
using velto::sim::DeviceSim;
using velto::sim::SimMessage;
using velto::test::FakeClock;

namespace {

// The editor adds the channel to this base, as in "/send/1/color/lut/R". Only R, G and B are sent
// there; Y is an editing channel that the editor keeps to itself.
const QString kA = QStringLiteral("/send/1/color/lut");
const QString kGrade = QStringLiteral("/send/1/color/grade");

double f32(double v)
{
    return double(float(v));
}

// Stores each value as a float variant and not as a double, so the simulator sends it with the
// type a device uses for curves.
QVariantList floats(const QList<double>& values)
{
    QVariantList out;
    for (double v : values)
        out << QVariant::fromValue(float(v));
    return out;
}

QList<double> doubles(const QVariantList& values)
{
    QList<double> out;
    for (const QVariant& v : values)
        out << v.toDouble();
    return out;
}

// What a list of doubles looks like after a trip over the wire: 0.7 becomes about 0.699999988.
// Comparing with the plain doubles would fail.
QList<double> f32s(const QList<double>& values)
{
    QList<double> out;
    for (double v : values)
        out << f32(v);
    return out;
}

// The program's root over a link connected to the simulator, and one
// editor in it at 600 × 400.
struct Device : test::SimulatedDevice {
    Device()
        : SimulatedDevice({.time = FakeTime::Kept})
    {
    }
    // Null until open() has run, and plot() and the helpers below go through it, so a test must
    // call connect() and then open() first.
    LUTEditor* editor = nullptr;

    // Set up, with its first bundle received and forgotten.
    bool open(std::optional<QString> gradeBase = std::nullopt)
    {
        LUTEditorConfig config;
        config.address = kA;
        config.gradeBase = gradeBase;
        editor = new LUTEditor(config);
        // Given before the editor is shown and set up, so that its timers run on the fake clock
        // from the start.
        editor->setClock(clock);
        root.setContent(editor);
        root.resize(600, 400);
        root.show();
        if (!QTest::qWaitForWindowExposed(&root))
            return false;
        editor->ensureSetUp();
        // Setting up sends the curves once. B is the last of the three channels, so its arrival
        // means that the whole bundle is in and the clearing below cannot miss part of it.
        if (!test::waitOnSocket([this] { return sim.receivedOn(kA + "/B").size() == 1; }))
            return false;
        // From here on the datagram counts in the tests start at 0.
        sim.clearReceived();
        return true;
    }

    LutPlot* plot() const { return editor->plot(); }
    // A normalised point in plot pixels.
    QPointF at(double x, double y) const
    {
        // The usable width depends on whether posterizing is on, so a point worked out before a
        // switch may be wrong after it.
        const double pw = LUTPainter::plotWidth(plot()->width(), editor->posterize().on);
        const double ph = plot()->height() - 40;
        // There is a margin of 20 px on each side, and y is turned over because pixels grow
        // downwards: (0, 0) is 20 px above the bottom edge and (1, 1) is 20 px below the top.
        return {20 + x * pw, 20 + (1 - y) * ph};
    }
    void press(QPointF p) { test::press(plot(), p); }
    void move(QPointF p) { test::sendMouse(plot(), QEvent::MouseMove, p); }
    void release(QPointF p) { test::release(plot(), p); }
    void tapButton(QWidget* button) { test::tap(button, QRectF(button->rect()).center()); }

    // Pushes a value and waits until the registry holds it.
    bool push(const QString& address, const QVariantList& args)
    {
        sim.push(address, args);
        // The number of arguments decides, not their values. A pushed NaN equals nothing, not even
        // itself, and can still be waited for this way. curveLanded() is the wait that compares
        // values.
        return test::waitOnSocket([&] {
            const OscParam* p = OscRegistry::instance().allParams().find(address);
            return p && p->value().size() == args.size();
        });
    }
};

// Skips the free slots, which have a negative x, and keeps slot order. That is not always the
// order of the curve: a point added by hand sits in slot 2, after both end points, although its x
// lies between theirs.
QList<double> slotsFlat(const LutSlots& cells)
{
    QList<double> out;
    for (const QPointF& p : cells)
        if (p.x() >= 0)
            out << p.x() << p.y();
    return out;
}

QList<double> reals(const OscArgs& args)
{
    QList<double> out;
    for (const OscArg& a : args)
        out << a.toReal();
    return out;
}

// Until the registry holds the curve `values` on `address` (a late echo or
// a push has landed).
bool curveLanded(const QString& address, const QList<double>& values)
{
    // Compares the values themselves, rounded as float32, so it can tell a late echo from another
    // curve with the same number of points.
    return test::waitOnSocket([&] {
        const OscParam* p = OscRegistry::instance().allParams().find(address);
        return p && reals(p->value()) == f32s(values);
    });
}

} // namespace

class TestLutEditor : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row; the registry is shared by the whole process and
    // would otherwise still hold the curves of the previous case.
    void init() { OscRegistry::instance().resetForTesting(); }

    void linkedYEditSendsOneBundlePerChange();
    void unlinkedEditsSendOnlyTheirChannel_data();
    void unlinkedEditsSendOnlyTheirChannel();
    void deviceCurves_data();
    void deviceCurves();
    void longPress_data();
    void longPress();
    void lockFlashesWhileLinked();
    void onePointerAtATime();
    void doubleTapAddsOnePoint();
    void gradeHandles_data();
    void gradeHandles();
    void resetSendsTheGradeDefaults_data();
    void resetSendsTheGradeDefaults();
    void presetDatagrams_data();
    void presetDatagrams();
    void deviceBandMessages_data();
    void deviceBandMessages();
    void posterColumnOpensTheRegionDialog();
    void dragHoldsOffTheDevice_data();
    void dragHoldsOffTheDevice();
};

void TestLutEditor::linkedYEditSendsOneBundlePerChange()
{
    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open());
    QVERIFY(device.editor->curves().linked());

    device.press(device.at(0.5, 0.7));
    // Waits for the first bundle before moving. Without the pause both changes could fall into one
    // send window and go out as a single bundle.
    QTRY_COMPARE(device.sim.datagramCount(), 1);
    device.move(device.at(0.4, 0.8));
    QTRY_COMPARE(device.sim.datagramCount(), 2);
    device.release(device.at(0.4, 0.8));

    // The points go out in order of x, so the new one stands between the two ends although it
    // lives in slot 2.
    const QList<QList<double>> expected{
        f32s({0, 0, 0.5, 0.7, 1, 1}),
        f32s({0, 0, 0.4, 0.8, 1, 1}),
    };
    const QList<QByteArray> datagrams = device.sim.datagrams();
    for (int d = 0; d < 2; ++d) {
        QList<SimMessage> messages;
        // Reads the raw datagram with liblo, so the bytes are checked by a decoder that is
        // independent of the program's own.
        QVERIFY(sim::decodeWithLiblo(datagrams[d], &messages));
        QCOMPARE(messages.size(), 3);
        const QStringList channels{"R", "G", "B"};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(messages[i].inBundle);
            QCOMPARE(messages[i].address, kA + "/" + channels[i]);
            // Six floats for three points, each as x and then y.
            QCOMPARE(messages[i].typeTags, QStringLiteral("ffffff"));
            QCOMPARE(doubles(messages[i].args), expected[d]);
        }
    }
    // The same slot moved in every channel; Y never left.
    for (LutChannel c : kLutChannels)
        QCOMPARE(device.editor->curves().slotsOf(c)[2], QPointF(0.4, 0.8));
    QVERIFY(test::nothingElseSent(device.sim, device.network));
    QVERIFY(device.sim.receivedOn(kA + "/Y").isEmpty());
    QCOMPARE(device.sim.datagramCount(), 2 + 1);  // and the marker
}

void TestLutEditor::unlinkedEditsSendOnlyTheirChannel_data()
{
    QTest::addColumn<int>("channel");
    QTest::newRow("Y alone is never sent") << int(LutChannel::Y);
    QTest::newRow("R sends only R") << int(LutChannel::R);
    QTest::newRow("G sends only G") << int(LutChannel::G);
    QTest::newRow("B sends only B") << int(LutChannel::B);
}

void TestLutEditor::unlinkedEditsSendOnlyTheirChannel()
{
    QFETCH(int, channel);
    const auto c = LutChannel(channel);
    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open());
    // The editor starts linked, and while it is linked a tap on a channel button changes nothing
    // but the lock's colour. The lock therefore has to be opened before the channel is chosen.
    device.tapButton(device.editor->lockButton());
    QVERIFY(!device.editor->curves().linked());
    device.tapButton(device.editor->channelButton(c));
    QCOMPARE(device.editor->curves().channel(), c);

    device.press(device.at(0.25, 0.6));
    device.move(device.at(0.3, 0.65));
    device.release(device.at(0.3, 0.65));
    const QString own = kA + "/" + lutChannelName(c);
    // The edit's last change goes out within the link's send window, later
    // on a loaded machine; nothing at all goes out for Y.
    if (c == LutChannel::Y) {
        QVERIFY(test::nothingElseSent(device.sim, device.network));
    } else {
        // Waits for the final curve and not for a number of messages: the press and the move may
        // go out separately or as one, but the last message must carry the last position.
        QVERIFY(test::waitOnSocket([&] {
            const QList<SimMessage> got = device.sim.receivedOn(own);
            return !got.isEmpty() && doubles(got.last().args) == f32s({0, 0, 0.3, 0.65, 1, 1});
        }));
    }

    for (LutChannel other : kLutChannels) {
        const QList<SimMessage> got = device.sim.receivedOn(kA + "/" + lutChannelName(other));
        // For Y the condition holds for each channel including Y itself, so that row expects
        // silence on all four addresses.
        if (other != c || c == LutChannel::Y) {
            QVERIFY2(got.isEmpty(), qPrintable(lutChannelName(other)));
            continue;
        }
        QVERIFY(!got.isEmpty());
        QCOMPARE(got.last().typeTags, QStringLiteral("ffffff"));
        QCOMPARE(doubles(got.last().args), f32s({0, 0, 0.3, 0.65, 1, 1}));
    }
    if (c == LutChannel::Y)
        QCOMPARE(device.sim.datagramCount(), 1);  // the marker
}

void TestLutEditor::deviceCurves_data()
{
    QTest::addColumn<QList<double>>("r");
    QTest::addColumn<QList<double>>("g");
    QTest::addColumn<QList<double>>("b");
    QTest::addColumn<QList<double>>("y");

    const QList<double> identity{0, 0, 1, 1};
    // These values are exact in float32, so what is pushed, stored and compared is the same number
    // throughout.
    const QList<double> s{0, 0, 0.25, 0.125, 0.75, 0.875, 1, 1};
    QTest::newRow("equal R, G, B copy into Y") << s << s << s << s;
    // R and G agree with each other, which is not enough. Y keeps the straight line it started
    // with.
    QTest::newRow("B differs: Y stays") << s << s << QList<double>{0, 0, 0.5, 0.25, 1, 1} << identity;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One bad number spoils the whole message. The three good points are not taken either, so B
    // does not end up as a mix of two curves.
    QTest::newRow("a NaN in B is refused whole: Y stays")
        << s << s << QList<double>{0, 0, 0.25, nan, 0.75, 0.875, 1, 1} << identity;
    QTest::newRow("an infinity in B is refused whole: Y stays")
        << s << s << QList<double>{0, 0, 0.25, std::numeric_limits<double>::infinity(), 0.75, 0.875, 1, 1} << identity;
}

void TestLutEditor::deviceCurves()
{
    QFETCH(QList<double>, r);
    QFETCH(QList<double>, g);
    QFETCH(QList<double>, b);
    QFETCH(QList<double>, y);

    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open());
    QVERIFY(device.push(kA + "/R", floats(r)));
    QVERIFY(device.push(kA + "/G", floats(g)));
    // A copy and not a reference, so that it still shows the old curve after the push.
    const LutSlots before = device.editor->curves().slotsOf(LutChannel::B);
    // B comes last, so Y is checked once all three channels have had their message.
    QVERIFY(device.push(kA + "/B", floats(b)));

    const bool finite = std::all_of(b.begin(), b.end(), [](double v) { return std::isfinite(v); });
    if (finite)
        QCOMPARE(slotsFlat(device.editor->curves().slotsOf(LutChannel::B)), f32s(b));
    else
        QVERIFY(device.editor->curves().slotsOf(LutChannel::B) == before);
    QCOMPARE(slotsFlat(device.editor->curves().slotsOf(LutChannel::Y)), f32s(y));
    // Nothing goes back.
    QVERIFY(test::nothingElseSent(device.sim, device.network));
    QCOMPARE(device.sim.datagramCount(), 1);  // the marker
}

void TestLutEditor::longPress_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("wander");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("a new point in slot 2 goes") << 0.5 << 0.3 << 0.0 << true;
    // The limit is inclusive: 10 px still counts as holding still, 11 px makes it a drag and ends
    // the long press.
    QTest::newRow("10 px of wander still deletes") << 0.5 << 0.3 << 10.0 << true;
    QTest::newRow("11 px of wander cancels") << 0.5 << 0.3 << 11.0 << false;
    // Slots 0 and 1 hold the two ends of the curve, which have to exist for the curve to cover the
    // whole range.
    QTest::newRow("slot 0 stays") << 0.0 << 0.0 << 0.0 << false;
    QTest::newRow("slot 1 stays") << 1.0 << 1.0 << 0.0 << false;
}

void TestLutEditor::longPress()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, wander);
    QFETCH(bool, deleted);

    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open());
    const QPointF start = device.at(x, y);
    device.press(start);
    // The press either picks the point under it or adds a new one; in both cases this is the slot
    // the long press would clear.
    const std::optional<int> slot = device.editor->curves().selected();
    QVERIFY(slot);
    if (wander > 0)
        device.move(start + QPointF(0, -wander));
    // Read after the wandering, because that small move already shifts the point.
    const QPointF held = device.editor->curves().slotsOf(LutChannel::Y)[*slot];
    // One millisecond before the limit nothing may have changed; the next step makes it exactly
    // 500 ms.
    device.clock->advance(499ms);
    QCOMPARE(device.editor->curves().slotsOf(LutChannel::Y)[*slot], held);
    device.clock->advance(1ms);

    // The editor is linked, so the point has to go from all four channels and not just from Y.
    for (LutChannel c : kLutChannels)
        QCOMPARE(isFreeSlot(device.editor->curves().slotsOf(c)[*slot]), deleted);
    if (deleted) {
        // The same pointer moving on puts the point back.
        QCOMPARE(device.editor->curves().selected(), slot);
        device.move(device.at(0.55, 0.35));
        QCOMPARE(device.editor->curves().slotsOf(LutChannel::Y)[*slot], device.editor->curves().slotsOf(LutChannel::R)[*slot]);
        QVERIFY(std::abs(device.editor->curves().slotsOf(LutChannel::Y)[*slot].x() - 0.55) < 1e-9);
    }
    // In the rows without a deletion this ends an ordinary drag; in the others it ends the one
    // that put the point back.
    device.release(device.at(0.55, 0.35));
    QVERIFY(!device.editor->curves().dragging());
}

void TestLutEditor::lockFlashesWhileLinked()
{
    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open());
    device.tapButton(device.editor->channelButton(LutChannel::R));
    // The tap is refused: a single channel cannot be chosen while the four move together, and the
    // flash shows why.
    QCOMPARE(device.editor->curves().channel(), LutChannel::Y);
    QVERIFY(device.editor->lockFlash());
    QCOMPARE(device.editor->lockButton()->options().accent, std::optional<QColor>(LUTEditor::kFlashAccent));
    // The flash lasts 200 ms and is over at exactly that moment: still on at 199, off one step
    // later.
    device.clock->advance(199ms);
    QVERIFY(device.editor->lockFlash());
    device.clock->advance(1ms);
    QVERIFY(!device.editor->lockFlash());
    // The accent is removed altogether, so the button goes back to its normal colour.
    QVERIFY(!device.editor->lockButton()->options().accent);
    QVERIFY(test::nothingElseSent(device.sim, device.network));
    QCOMPARE(device.sim.datagramCount(), 1);  // the marker
}

void TestLutEditor::onePointerAtATime()
{
    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open());
    std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
    LutPlot* plot = device.plot();
    const QPoint first = device.at(0.3, 0.5).toPoint();
    const QPoint second = device.at(0.7, 0.2).toPoint();

    // QTest sends the touch event when the temporary sequence is destroyed, at the end of the
    // statement. Each line is therefore one event.
    QTest::touchEvent(plot, touch.get()).press(0, first, plot);
    // Slots 0 and 1 are the ends, so the first added point takes slot 2. A second one would take
    // slot 3, which is why the checks below look there.
    QCOMPARE(device.editor->curves().selected(), std::optional<int>(2));
    // A second finger neither adds a point nor moves the first one's.
    QTest::touchEvent(plot, touch.get()).stationary(0).press(1, second, plot);
    QTest::touchEvent(plot, touch.get()).stationary(0).move(1, second + QPoint(5, 5), plot);
    QVERIFY(isFreeSlot(device.editor->curves().slotsOf(LutChannel::Y)[3]));
    const QPointF placed = device.editor->curves().slotsOf(LutChannel::Y)[2];
    // Lifting the second finger must not end the drag, which belongs to the first.
    QTest::touchEvent(plot, touch.get()).stationary(0).release(1, second, plot);
    QVERIFY(device.editor->curves().dragging());
    QCOMPARE(device.editor->curves().slotsOf(LutChannel::Y)[2], placed);
    // The mouse is another pointer.
    device.press(device.at(0.9, 0.1));
    QVERIFY(isFreeSlot(device.editor->curves().slotsOf(LutChannel::Y)[3]));
    const QPoint moved = device.at(0.35, 0.55).toPoint();
    QTest::touchEvent(plot, touch.get()).move(0, moved, plot);
    QVERIFY(device.editor->curves().slotsOf(LutChannel::Y)[2] != placed);
    QTest::touchEvent(plot, touch.get()).release(0, moved, plot);
    QVERIFY(!device.editor->curves().dragging());
    // Once the finger that began the drag is up the plot follows no pointer, and the next one can
    // start.
    QVERIFY(!plot->trackedPointer());
}

void TestLutEditor::doubleTapAddsOnePoint()
{
    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open());
    // Two presses at one spot: the first adds the point and the second finds it there. A second
    // point in slot 3 would mean that the second press had added another.
    test::doubleTap(device.plot(), device.at(0.6, 0.3));
    const LutSlots& y = device.editor->curves().slotsOf(LutChannel::Y);
    QVERIFY(!isFreeSlot(y[2]));
    QVERIFY(isFreeSlot(y[3]));
    QVERIFY(!device.editor->curves().dragging());
}

void TestLutEditor::gradeHandles_data()
{
    QTest::addColumn<double>("pressX");
    QTest::addColumn<double>("dragX");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("sent");

    // Levels 0.25 ± 0.1 and 0.75 ± 0.1.
    QTest::newRow("far left grabs the shadow's left blend") << 0.0 << 0.05 << int(GradeHandle::shadowBlendLeft)
                                                            << "shadows/blend" << 0.2;
    // The two levels may not meet or cross. The pointer goes to 0.95, but the shadow level stops
    // at 0.75 - 0.01 = 0.74.
    QTest::newRow("shadow centre stops 0.01 below the midtones") << 0.26 << 0.95 << int(GradeHandle::shadowCenter)
                                                                 << "shadows/level" << 0.74;
    QTest::newRow("midtone centre stops 0.01 above the shadows") << 0.74 << 0.0 << int(GradeHandle::midCenter)
                                                                 << "midtones/level" << 0.26;
    // The handle at 0.75 + 0.1 = 0.85 is the nearest to the right edge. At 0.9 it is 0.15 from the
    // level.
    QTest::newRow("far right grabs the midtones' right blend") << 1.0 << 0.9 << int(GradeHandle::midBlendRight)
                                                               << "midtones/blend" << 0.15;
}

void TestLutEditor::gradeHandles()
{
    QFETCH(double, pressX);
    QFETCH(double, dragX);
    QFETCH(int, handle);
    QFETCH(QString, key);
    QFETCH(double, sent);

    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open(kGrade));
    // 5 px above the lower edge is inside the 20 px margin below the curve area. Presses there go
    // to the grade handles and not to the curve.
    const double bottom = device.plot()->height() - 5;
    device.press(QPointF(device.at(pressX, 0).x(), bottom));
    QCOMPARE(device.editor->activeHandle(), std::optional<GradeHandle>(GradeHandle(handle)));
    device.move(QPointF(device.at(dragX, 0).x(), bottom));
    device.release(QPointF(device.at(dragX, 0).x(), bottom));
    QVERIFY(!device.editor->activeHandle());
    // No curve point was made.
    QVERIFY(isFreeSlot(device.editor->curves().slotsOf(LutChannel::Y)[2]));

    // The drag's last value goes out within the link's send window, later
    // on a loaded machine; it is the one that counts.
    const auto lastSent = [&] {
        // NaN stands for nothing received yet. Every comparison with it is false, so the wait
        // below goes on until a real value comes.
        const QList<SimMessage> got = device.sim.receivedOn(kGrade + "/" + key);
        return got.isEmpty() || got.last().args.isEmpty() ? std::numeric_limits<double>::quiet_NaN()
                                                          : got.last().args.first().toDouble();
    };
    // The tolerance covers the float32 rounding on the wire; the registry check at the end can be
    // stricter because it holds the unrounded double.
    QVERIFY2(test::waitOnSocket([&] { return std::abs(lastSent() - sent) < 1e-6; }),
             qPrintable(QString::number(lastSent())));
    const SimMessage last = device.sim.receivedOn(kGrade + "/" + key).last();
    QCOMPARE(last.typeTags, QStringLiteral("f"));
    // The registry holds what was sent, for every control on the address.
    const OscParam* p = OscRegistry::instance().allParams().find(kGrade + "/" + key);
    QVERIFY(p && std::abs(p->value().first().toReal() - sent) < 1e-9);
}

void TestLutEditor::resetSendsTheGradeDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("value");
    QTest::newRow("shadows/level 0.25") << "shadows/level" << 0.25;
    QTest::newRow("shadows/blend 0.1") << "shadows/blend" << 0.1;
    QTest::newRow("midtones/level 0.75") << "midtones/level" << 0.75;
    QTest::newRow("midtones/blend 0.1") << "midtones/blend" << 0.1;
}

void TestLutEditor::resetSendsTheGradeDefaults()
{
    QFETCH(QString, key);
    QFETCH(double, value);

    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open(kGrade));
    // Puts an extra point on the curve, so that the reset has something to remove.
    device.press(device.at(0.5, 0.2));
    device.release(device.at(0.5, 0.2));
    // Moves two of the four grade values off their defaults. The reset has to send the others as
    // well, although they did not change.
    QVERIFY(device.push(kGrade + "/shadows/level", floats({0.4})));
    QVERIFY(device.push(kGrade + "/midtones/blend", floats({0.3})));
    QVERIFY(device.push("/send/1/color/poster/enable", {1}));
    QVERIFY(device.editor->posterize().on);
    // Forgets what the preparation sent, so the count of one below belongs to the reset alone.
    device.sim.clearReceived();

    device.tapButton(device.editor->resetButton());
    QTRY_COMPARE(device.sim.receivedOn(kGrade + "/" + key).size(), 1);
    QCOMPARE(device.sim.receivedOn(kGrade + "/" + key).first().args.first().toDouble(), f32(value));
    for (LutChannel c : kLutChannels)
        QVERIFY(device.editor->curves().slotsOf(c) == LutCurves::initialSlots());
    QCOMPARE(device.editor->grade().shadowLevel, 0.25);
    QCOMPARE(device.editor->grade().midBlend, 0.1);
    // The reset covers the curves and the grade values; posterizing stays as it was.
    QVERIFY(device.editor->posterize().on);
}

void TestLutEditor::presetDatagrams_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("thresholds");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<int>>("colors");

    // n regions have n - 1 thresholds between them, at multiples of 255 / n, rounded. For six
    // regions the step is 42.5, giving 43, 85, 128, 170 and 213.
    QTest::newRow("Gray 6") << 0 << QList<int>{43, 85, 128, 170, 213} << QList<int>{7, 7, 7, 7, 7, 7}
                            << QList<int>{0x000000, 0x333333, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF};
    QTest::newRow("Hue 8") << 1 << QList<int>{32, 64, 96, 128, 159, 191, 223} << QList<int>{7, 7, 7, 7, 7, 7, 7, 7}
                           << QList<int>{0xFF0000, 0xFFBF00, 0x80FF00, 0x00FF3F, 0x00FFFF, 0x0040FF, 0x7F00FF, 0xFF00C0};
    QTest::newRow("Contour 8") << 2 << QList<int>{32, 64, 96, 128, 159, 191, 223} << QList<int>{0, 7, 0, 7, 0, 7, 0, 7}
                               << QList<int>(8, 0xFFFFFF);
}

void TestLutEditor::presetDatagrams()
{
    QFETCH(int, row);
    QFETCH(QList<int>, thresholds);
    QFETCH(QList<int>, types);
    QFETCH(QList<int>, colors);

    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open());
    PresetDragButton* button = device.editor->posterizeButton()->presetButton();
    // A spot inside the small button. The whole choice is one gesture: the press opens the menu,
    // the move picks a row and the release takes it.
    const QPointF grip(9, 9);
    test::press(button, grip);
    QVERIFY(button->isMenuOpen());
    const QRectF menu = button->menuRect();
    // Rows are 30 px high, so row 2 has its middle at 30 × 2 + 15 = 75 px below the top of the
    // menu.
    const QPointF rowCentre(menu.center().x(), menu.top() + 30 * row + 15);
    // The menu's rectangle is in window coordinates while the button takes events in its own, so
    // each point is mapped back.
    test::sendMouse(button, QEvent::MouseMove, button->mapFrom(button->window(), rowCentre));
    QCOMPARE(button->hoveredRow(), row);
    test::release(button, button->mapFrom(button->window(), rowCentre));
    QVERIFY(!button->isMenuOpen());
    QVERIFY(device.editor->posterize().on);

    QTRY_COMPARE(device.sim.datagramCount(), 4);
    const QList<QByteArray> datagrams = device.sim.datagrams();
    // The curve bundle, then "domain" alone, then the rest coalesced.
    QList<SimMessage> curve;
    QVERIFY(sim::decodeWithLiblo(datagrams[0], &curve));
    QCOMPARE(curve.size(), 3);
    QVERIFY(!datagrams[1].startsWith("#bundle"));
    QList<SimMessage> domain;
    QVERIFY(sim::decodeWithLiblo(datagrams[1], &domain));
    QCOMPARE(domain.first().address, QStringLiteral("/send/1/color/poster/domain"));
    QCOMPARE(domain.first().args, QVariantList{1});
    // The two sizes add up to 1588 bytes: two bundle headers of 16, 15 thresholds of 40, 16 bands
    // of 52, and 40, 44 and 40 for comp, zebra and enable, each with its 4-byte length. A changed
    // or added message shifts these numbers.
    QCOMPARE(datagrams[2].size(), 1384);
    QCOMPARE(datagrams[3].size(), 204);

    const QList<SimMessage> th = device.sim.receivedOn("/send/1/color/poster/th");
    QCOMPARE(th.size(), 15);
    for (int i = 0; i < 15; ++i) {
        QCOMPARE(th[i].typeTags, QStringLiteral("ii"));
        // All 15 thresholds are sent whatever the number of regions, and those past the last one
        // in use are 255. With six regions, index 5 is the first of these.
        QCOMPARE(th[i].args, (QVariantList{i, i < thresholds.size() ? thresholds[i] : 255}));
    }
    const QList<SimMessage> bands = device.sim.receivedOn("/send/1/color/poster/band");
    QCOMPARE(bands.size(), 16);
    for (int i = 0; i < 16; ++i) {
        // Bands beyond the last region repeat it: with six regions, bands 6 to 15 have the type
        // and colour of region 5.
        const int region = std::min<int>(i, int(types.size()) - 1);
        QCOMPARE(bands[i].typeTags, QStringLiteral("iii"));
        QCOMPARE(bands[i].args, (QVariantList{i, types[region], colors[region]}));
    }
    QCOMPARE(device.sim.receivedOn("/send/1/color/poster/comp").first().args, QVariantList{1});
    QCOMPARE(device.sim.receivedOn("/send/1/color/poster/zebra").first().args, (QVariantList{2, 10}));
    QCOMPARE(device.sim.receivedOn("/send/1/color/poster/enable").first().args, QVariantList{1});
}

void TestLutEditor::deviceBandMessages_data()
{
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("taken");
    // Only the low 24 bits are kept, so 0x7F123456 becomes 0x123456.
    QTest::newRow("index 3 taken, colour masked") << QVariantList{3, 2, int(0x7F123456)} << true;
    QTest::newRow("index 15 taken") << QVariantList{15, 1, 0x00FF00} << true;
    // There are 16 bands, 0 to 15. The rows around both ends make sure that no index outside them
    // reaches the tables.
    QTest::newRow("index 16 refused") << QVariantList{16, 1, 0xFF0000} << false;
    QTest::newRow("index -1 refused") << QVariantList{-1, 1, 0xFF0000} << false;
    QTest::newRow("real colour refused") << QVariantList{3, 1, QVariant::fromValue(0.5f)} << false;
    QTest::newRow("two arguments refused") << QVariantList{3, 1} << false;
}

void TestLutEditor::deviceBandMessages()
{
    QFETCH(QVariantList, args);
    QFETCH(bool, taken);

    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open());
    const PosterizeState before = device.editor->posterize();
    // Waits for the message to be in the registry, so that an unchanged state below means refused
    // and not merely late.
    QVERIFY(device.push("/send/1/color/poster/band", args));
    const PosterizeState& after = device.editor->posterize();
    // A refused message must leave both tables as they were. In the row with a real colour, the
    // valid type in front of it must not be taken either.
    if (!taken) {
        QVERIFY(after.types == before.types);
        QVERIFY(after.colors == before.colors);
        return;
    }
    const int index = args[0].toInt();
    QCOMPARE(after.types[index], args[1].toInt());
    QCOMPARE(after.colors[index], std::optional<int>(args[2].toInt() & 0xFFFFFF));
}

void TestLutEditor::posterColumnOpensTheRegionDialog()
{
    Device device;
    QVERIFY(device.connect());
    QVERIFY(device.open());
    // The column at the right edge of the plot reacts only while posterizing is on, so it is
    // switched on first. The message this sends is awaited and cleared before the real check.
    device.tapButton(device.editor->posterizeButton()->tapArea());
    QVERIFY(device.editor->posterize().on);
    QTRY_COMPARE(device.sim.receivedOn("/send/1/color/poster/enable").size(), 1);
    device.sim.clearReceived();

    // The right tenth of the plot, near the bottom: region 0 of one.
    const QPointF column(device.plot()->width() - 24, device.plot()->height() - 30);
    device.press(column);
    QCOMPARE(device.editor->posterize().highlighted, std::optional<int>(0));
    QVERIFY(device.editor->regionDialog());
    // The press belongs to the column and must not also add a curve point.
    QVERIFY(isFreeSlot(device.editor->curves().slotsOf(LutChannel::Y)[2]));
    device.release(column);
    // The release ends the interaction, which pushes everything.
    QTRY_COMPARE(device.sim.receivedOn("/send/1/color/poster/band").size(), 16);

    PosterizeRegionDialog* dialog = device.editor->regionDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Region 1"));
    // With a single region there is no neighbour to take width from, so the knob is disabled.
    QVERIFY(!dialog->widthKnob()->isEnabled());
    // Closing the dialog has to take the highlight away, even when it is dismissed without
    // accepting.
    dialog->reject();
    QVERIFY(!device.editor->posterize().highlighted);
}

void TestLutEditor::dragHoldsOffTheDevice_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("linked: Y sends R, G and B") << true;
    QTest::newRow("R only") << false;
}

void TestLutEditor::dragHoldsOffTheDevice()
{
    QFETCH(bool, linked);
    Device device;
    QVERIFY(device.connect(/*echoSets=*/true));
    QVERIFY(device.open());
    const LutChannel channel = linked ? LutChannel::Y : LutChannel::R;
    if (!linked) {
        device.tapButton(device.editor->lockButton());
        device.tapButton(device.editor->channelButton(channel));
        QVERIFY(test::roundTrip(device.sim, device.network));
    }
    // Echoes are watched on R in both rows, because a linked edit of Y reaches the wire only as R,
    // G and B.
    const QString echoed = kA + "/R";
    const auto setsOnR = [&] { return device.sim.receivedOn(echoed).size(); };
    device.sim.clearReceived();
    // The device answers late on the test's clock: the press's echo last.
    device.sim.setDelayClock(device.clock);
    // The clock stands still until after the release, so the press's echo is due at 40 ms and the
    // move's at 10 ms. The older curve with y 0.5 comes back last.
    device.sim.setDelayMs(40);
    device.press(device.at(0.5, 0.5));
    QVERIFY(test::waitOnSocket([&] { return setsOnR() == 1; }));
    device.sim.setDelayMs(10);
    device.move(device.at(0.5, 0.8));
    QVERIFY(test::waitOnSocket([&] { return setsOnR() == 2; }));
    // Someone else sets the curve mid-drag.
    const QString pushed = kA + "/" + lutChannelName(channel);
    device.sim.push(pushed, floats({0, 0, 0.5, 0.2, 1, 1}));
    QVERIFY(curveLanded(pushed, {0, 0, 0.5, 0.2, 1, 1}));
    device.release(device.at(0.5, 0.8));

    const QList<double> dragged{0, 0, 0.5, 0.8, 1, 1};
    device.clock->advance(10ms);
    QVERIFY(curveLanded(echoed, dragged));
    // Reaches 40 ms, when the press's echo lands. The registry now holds 0.5 for the point while
    // the editor must still show 0.8.
    device.clock->advance(30ms);
    QVERIFY(curveLanded(echoed, {0, 0, 0.5, 0.5, 1, 1}));
    // Within the quiet time the late echoes and the other value are dropped.
    // The editor's own curve is in doubles; an applied echo would be float32.
    for (LutChannel c : kLutChannels) {
        // Linked, all four channels were dragged and are checked; unlinked, R alone.
        if (linked || c == channel)
            QCOMPARE(reals(device.editor->curves().flatList(c)), dragged);
    }

    // After it the device moves the curve again.
    device.clock->advance(std::chrono::milliseconds(OscBinding::kQuietMs));
    device.sim.push(pushed, floats({0, 0, 0.25, 0.75, 1, 1}));
    QVERIFY(curveLanded(pushed, {0, 0, 0.25, 0.75, 1, 1}));
    // A curve from the device fills the slots in the order it arrives, so here slot order and
    // curve order are the same.
    QCOMPARE(slotsFlat(device.editor->curves().slotsOf(channel)), f32s({0, 0, 0.25, 0.75, 1, 1}));
}

// The class with its Q_OBJECT stands in this source file, so its moc code has to be included after
// it.
QTEST_MAIN(TestLutEditor)
#include "tst_lut_editor.moc"
