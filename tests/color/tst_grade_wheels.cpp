// The grade wheels against the device simulator over UDP on loopback:
// what a drag, an arc press, a double tap and the reset button put on the
// wire, in which order and with which types; what values from the device
// do to the wheel; and the zone's wheel side, which must never exceed the
// zone.
#include "app/color/color_wheel_arc.h"
#include "app/color/grade_wheel.h"
#include "app/color/grade_wheels.h"
#include "app/color/grade_zone.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/link/network.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/shell/app_root.h"
#include "tests/support/device_sim.h"
#include "tests/support/log_capture.h"
#include "tests/support/pointer_input.h"
#include "tests/support/socket_wait.h"
#include "tests/support/simulated_device.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTest>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

using namespace velto;
using velto::sim::DeviceSim;

namespace {

// Device::wire() drops messages outside this base and cuts the base off the rest, so the expected
// lists below name parameters relative to it.
const QString kGradeBase = QStringLiteral("/send/1/color/grade");
const QString kShadows = kGradeBase + QStringLiteral("/shadows");
constexpr double kSide = 200; // wheel radius 89, centre (100, 100)
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// OSC's f type holds 32 bits, so a value that crossed the wire comes back rounded: 0.8 returns as
// about 0.800000012. Values such as 0.5 or -0.25 pass through unchanged.
double f32(double v) { return double(float(v)); }

// The program's root over a link connected to the simulator.
struct Device : test::SimulatedDevice {
    using SimulatedDevice::SimulatedDevice;

    // The messages under the grade base, as "<parameter> <tags> <value>".
    QStringList wire() const
    {
        // One line per message in the order of arrival, so comparing the whole list checks order,
        // type tags, values and surplus messages at once. A float 1 on the shadows' shift_x reads
        // "shadows/shift_x f 1".
        QStringList out;
        for (const sim::SimMessage& m : sim.received()) {
            if (!m.address.startsWith(kGradeBase))
                continue;
            // The + 1 skips the slash after the base. The number format must stay the same as in
            // line(), because the tests compare text and not numbers.
            QString line = m.address.mid(kGradeBase.size() + 1) + QLatin1Char(' ') + m.typeTags;
            for (const QVariant& a : m.args)
                line += QLatin1Char(' ') + QString::number(a.toDouble(), 'g', 7);
            out << line;
        }
        return out;
    }

    // Waits until the registry holds `value` on `address` (a push has landed).
    static bool landed(const QString& address, const OscArgs& value)
    {
        // The lookup gives null until the address is registered, which counts as not landed yet.
        // The comparison is exact, so callers wait for values that float32 holds exactly, such as
        // -0.5.
        return test::waitOnSocket([&] {
            const OscParam* p = OscRegistry::instance().allParams().find(address);
            return p && p->value() == value;
        });
    }
};

// "<parameter> f <float32 value>" as Device::wire writes it.
// Parameters without a zone are the shadows'.
QString line(const QString& parameter, double value)
{
    // The slash decides: "lift" becomes "shadows/lift", while "shadows/contrast" is taken as it
    // stands.
    const QString full = parameter.contains('/') ? parameter : QStringLiteral("shadows/") + parameter;
    return full + QStringLiteral(" f ") + QString::number(f32(value), 'g', 7);
}

} // namespace

// A slot with a _data partner runs once per row of that table. Tests on the wire poll, because the
// sockets are asynchronous; the handler and layout tests need no simulator and read the state
// directly.
class TestGradeWheels : public QObject {
    Q_OBJECT
private slots:
    // The registry is one instance for the whole process. Qt Test calls init() before each test
    // function and each data row, so a case does not start with the values of the one before.
    void init() { OscRegistry::instance().resetForTesting(); }

    void wheelSendsShiftXThenShiftY_data();
    void wheelSendsShiftXThenShiftY();
    void arcSendsLift_data();
    void arcSendsLift();
    void doubleTapSendsEachZeroTwice();
    void resetSendsFiveValuesInOrder();
    void knobsAreBoundBelowTheZone();
    void deviceValuesMoveTheWheel_data();
    void deviceValuesMoveTheWheel();
    void deviceValuesWaitForTheDragToEnd();
    void dragHoldsOffTheDevice();
    void markerStandsWhereTheDeviceSays_data();
    void markerStandsWhereTheDeviceSays();
    void listenersGoWithTheWheel();
    void receivedRowsCarryTheWheelsVerdict();
    void wheelSide_data();
    void wheelSide();
    void laidOutWheelsFitTheirZones_data();
    void laidOutWheelsFitTheirZones();
    void zonesAreEquallyWide_data();
    void zonesAreEquallyWide();
};

void TestGradeWheels::wheelSendsShiftXThenShiftY_data()
{
    QTest::addColumn<QList<QPointF>>("path");
    QTest::addColumn<QStringList>("expected");
    // (189 - 100) / 89 = 1. Both axes go out even though only x has left the centre, so shift_y 0
    // is expected as well.
    QTest::newRow("press on the right edge: 1, 0")
        << QList<QPointF>{{189, 100}} << QStringList{line("shift_x", 1), line("shift_y", 0)};
    QTest::newRow("press at the top: 0, -1")
        << QList<QPointF>{{100, 11}} << QStringList{line("shift_x", 0), line("shift_y", -1)};
    // The point is 44 px right of and 60 px below the centre, about 74 px away and so inside the
    // 89 px wheel. It is sent as it is, about (0.494, 0.674).
    QTest::newRow("down and right, y grows down")
        << QList<QPointF>{{144, 160}} << QStringList{line("shift_x", 44 / 89.0), line("shift_y", 60 / 89.0)};
    // The second point lies 200 px below the centre, about 2.25 radii. The drag began on the
    // wheel, so it stays a wheel drag although it crosses the arc, and y is held at 1.
    QTest::newRow("drag from the centre over the ring stays on the rim")
        << QList<QPointF>{{100, 100}, {100, 300}}
        << QStringList{line("shift_x", 0), line("shift_y", 0), line("shift_x", 0), line("shift_y", 1)};
}

void TestGradeWheels::wheelSendsShiftXThenShiftY()
{
    QFETCH(QList<QPointF>, path);
    QFETCH(QStringList, expected);
    Device device;
    QVERIFY(device.connect());
    auto* wheel = new GradeWheel(kShadows, kSide, &device.root);
    ColorWheelArc* arc = wheel->control();

    test::sendMouse(arc, QEvent::MouseButtonPress, path.first());
    for (qsizetype i = 1; i < path.size(); ++i)
        test::sendMouse(arc, QEvent::MouseMove, path[i]);
    // The release repeats the last point, and the expected lists have no lines for it: letting go
    // must not send the position again.
    test::sendMouse(arc, QEvent::MouseButtonRelease, path.last());
    QTRY_COMPARE(device.wire(), expected);
}

void TestGradeWheels::arcSendsLift_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<double>("lift");
    // lift = 2v - 1 of the arc value v.
    QTest::newRow("top of the arc: 0") << QPointF(100, 5) << 0.0;
    // From straight left to straight right is 180 degrees and two thirds of the range, so the arc
    // spans 270 degrees and leaves a 90 degree gap at the bottom. Here 2 × 1/6 - 1 = -2/3.
    QTest::newRow("straight left: v 1/6, -2/3") << QPointF(5, 100) << -2.0 / 3;
    QTest::newRow("straight right: v 5/6, 2/3") << QPointF(195, 100) << 2.0 / 3;
    // A press in the gap goes to the nearer end. One pixel right of the centre line gives v = 1
    // and lift 1; the next row, one pixel left of it, gives v = 0 and lift -1.
    QTest::newRow("right half of the gap: 1") << QPointF(101, 195) << 1.0;
    QTest::newRow("left half of the gap: -1") << QPointF(99, 195) << -1.0;
}

void TestGradeWheels::arcSendsLift()
{
    QFETCH(QPointF, at);
    QFETCH(double, lift);
    Device device;
    QVERIFY(device.connect());
    auto* wheel = new GradeWheel(kShadows, kSide, &device.root);
    test::sendMouse(wheel->control(), QEvent::MouseButtonPress, at);
    test::sendMouse(wheel->control(), QEvent::MouseButtonRelease, at);
    // The single line also shows that a press on the arc sends no shift_x or shift_y.
    QTRY_COMPARE(device.wire(), QStringList{line("lift", lift)});
}

void TestGradeWheels::doubleTapSendsEachZeroTwice()
{
    Device device;
    QVERIFY(device.connect());
    auto* wheel = new GradeWheel(kShadows, kSide, &device.root);
    test::doubleTap(wheel->control(), QPointF(189, 100));

    // The tap's own press and the double-click each move the wheel there;
    // then the control's return to neutral, then the tap's zeros.
    const QStringList tap{line("shift_x", 1), line("shift_y", 0)};
    const QStringList zeros{line("shift_x", 0), line("shift_y", 0), line("lift", 0)};
    // Ten lines in all: two for each of the two presses and three for each of the two rounds of
    // zeros. A change that merges or drops one of the rounds shows up here.
    QTRY_COMPARE(device.wire(), tap + tap + zeros + zeros);
    QCOMPARE(wheel->control()->state().wheelPosition(), QPointF(0, 0));
    QCOMPARE(wheel->control()->state().arcValue(), 0.5);
}

void TestGradeWheels::resetSendsFiveValuesInOrder()
{
    Device device;
    QVERIFY(device.connect());
    auto& registry = OscRegistry::instance();
    // These two belong to the same zone but not to the reset. They get a value first so that the
    // end of the test can tell whether the reset touched them.
    for (const char* p : {"level", "blend"}) {
        registry.registerAddress(kShadows + "/" + p);
        registry.dispatch(kShadows + "/" + p, {0.3});
    }
    auto* page = new OscPathSegment(QStringLiteral("send/1"), nullptr, &device.root);
    auto* wheels = new GradeWheels(kGradeBase, page);
    // The tree is bound only once the wheels and knobs stand in it; without this step the knobs
    // would have no address to send their reset values on.
    OscBinding::bindTree(&device.root);
    GradeZone* shadows = wheels->zones()[0];
    // Moves the knob off 0.5 so that the check after the reset can see it return. The expected
    // list has no contrast 0.8, so this call must not send.
    shadows->contrastKnob()->setValue(0.8, false);

    QTest::mouseClick(shadows->resetButton(), Qt::LeftButton);
    const QStringList expected{line("shadows/shift_x", 0), line("shadows/shift_y", 0), line("shadows/lift", 0),
                               line("shadows/contrast", 0.5), line("shadows/saturation", 0.5)};
    QTRY_COMPARE(device.wire(), expected);
    // The knob follows the echo; level and blend keep what they had.
    QCOMPARE(shadows->contrastKnob()->value(), 0.5);
    for (const char* p : {"level", "blend"})
        QCOMPARE(registry.allParams().find(kShadows + "/" + p)->value(), OscArgs{0.3});
}

void TestGradeWheels::knobsAreBoundBelowTheZone()
{
    Network network;
    AppRoot root(&network);
    auto* page = new OscPathSegment(QStringLiteral("send/1"), nullptr, &root);
    auto* wheels = new GradeWheels(kGradeBase, page);
    OscBinding::bindTree(&root);
    QStringList addresses;
    for (GradeZone* z : wheels->zones()) {
        QCOMPARE(z->wheel()->base(), kGradeBase + "/" + z->zone());
        addresses << z->contrastKnob()->boundAddress() << z->saturationKnob()->boundAddress();
    }
    // The extra parentheses keep the macro from splitting the list at its commas; braces alone do
    // not protect them. The list also fixes the order of the zones: shadows, midtones, highlights.
    QCOMPARE(addresses, (QStringList{kGradeBase + "/shadows/contrast", kGradeBase + "/shadows/saturation",
                                     kGradeBase + "/midtones/contrast", kGradeBase + "/midtones/saturation",
                                     kGradeBase + "/highlights/contrast", kGradeBase + "/highlights/saturation"}));
    const OscRotaryKnobConfig& c = wheels->zones()[1]->contrastKnob()->config();
    QCOMPARE(c.knob.snapConfig.snapPoints, std::vector<double>{0.5});
    QCOMPARE(c.knob.snapConfig.threshold, 0.02);
    // The same 0.5 that the reset button sends for contrast; the two must agree.
    QCOMPARE(c.knob.defaultValue, std::optional<double>(0.5));
}

void TestGradeWheels::deviceValuesMoveTheWheel_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QPointF>("wheel");
    QTest::addColumn<double>("arcValue");
    // The wheel at (0.2, 0.3) with arc value 0.75 (lift 0.5) beforehand.
    const QPointF held(0.2, 0.3);
    const int ok = int(OscStatus::ok), error = int(OscStatus::error);
    // Only the pointer is held to the rim. A device value outside it is taken as it comes, so the
    // wheel shows what the device really has.
    QTest::newRow("shift_x 2 goes past the rim") << "shift_x" << OscArgs{2.0} << ok << QPointF(2, 0.3) << 0.75;
    QTest::newRow("shift_y -0.5") << "shift_y" << OscArgs{-0.5} << ok << QPointF(0.2, -0.5) << 0.75;
    QTest::newRow("an integer is a number") << "shift_y" << OscArgs{1} << ok << QPointF(0.2, 1) << 0.75;
    // The way back from lift to arc value is v = (lift + 1) / 2, so 3 gives 2, which is outside 0
    // to 1 and is kept.
    QTest::newRow("lift 3 holds arc value 2") << "lift" << OscArgs{3.0} << ok << held << 2.0;
    QTest::newRow("lift -1: arc value 0") << "lift" << OscArgs{-1.0} << ok << held << 0.0;
    // The text reads like a number, but the type of the argument decides and nothing is parsed.
    QTest::newRow("a string moves nothing") << "shift_x" << OscArgs{QStringLiteral("0.5")} << error << held << 0.75;
    QTest::newRow("an empty message moves nothing") << "lift" << OscArgs{} << error << held << 0.75;
    QTest::newRow("a boolean moves nothing") << "shift_y" << OscArgs{true} << error << held << 0.75;
    QTest::newRow("NaN moves nothing") << "shift_x" << OscArgs{kNaN} << error << held << 0.75;
    QTest::newRow("infinity moves nothing") << "lift" << OscArgs{kInf} << error << held << 0.75;
}

void TestGradeWheels::deviceValuesMoveTheWheel()
{
    QFETCH(QString, parameter);
    QFETCH(OscArgs, args);
    QFETCH(int, status);
    QFETCH(QPointF, wheel);
    QFETCH(double, arcValue);
    GradeWheel w(kShadows, kSide);
    // A start away from neutral on all three values, so a handler that wrongly resets or swaps one
    // of them is noticed.
    w.control()->setPosition(0.2, 0.3, 0.75);
    // Any parameter other than the two shifts ends up in onLift(), so a misspelt name in a row
    // would test lift without saying so.
    const OscStatus got = parameter == "shift_x" ? w.onShiftX(args)
                        : parameter == "shift_y" ? w.onShiftY(args)
                                                 : w.onLift(args);
    QCOMPARE(int(got), status);
    QCOMPARE(w.control()->state().wheelPosition(), wheel);
    QCOMPARE(w.control()->state().arcValue(), arcValue);
}

void TestGradeWheels::deviceValuesWaitForTheDragToEnd()
{
    Device device;
    QVERIFY(device.connect());
    auto* wheel = new GradeWheel(kShadows, kSide, &device.root);
    ColorWheelArc* arc = wheel->control();

    // Pushed over the wire before any drag: the wheel follows.
    device.sim.push(kShadows + "/shift_x", {0.25f});
    device.sim.push(kShadows + "/lift", {-0.5f});
    QTRY_COMPARE(arc->state().wheelX(), 0.25);
    // The pushed lift -0.5 gives (-0.5 + 1) / 2 = 0.25.
    QTRY_COMPARE(arc->state().arcValue(), 0.25);

    // During a drag neither the device nor the wheel's own echo moves it.
    test::sendMouse(arc, QEvent::MouseButtonPress, QPointF(189, 100));
    device.sim.push(kShadows + "/shift_x", {-0.5f});
    // Waits for the value to reach the registry first. Without this the next check could pass
    // merely because the push was still on its way.
    QVERIFY(Device::landed(kShadows + "/shift_x", {-0.5}));
    QCOMPARE(arc->state().wheelPosition(), QPointF(1, 0));
    test::sendMouse(arc, QEvent::MouseButtonRelease, QPointF(189, 100));
    QCOMPARE(arc->state().wheelPosition(), QPointF(1, 0));

    // Once the quiet time after the release is over.
    QTRY_VERIFY(!wheel->binding()->isHolding());
    device.sim.push(kShadows + "/shift_y", {0.5f});
    // x is still 1 from the drag. The -0.5 pushed during it was dropped and not saved for later.
    QTRY_COMPARE(arc->state().wheelPosition(), QPointF(1, 0.5));
}

void TestGradeWheels::dragHoldsOffTheDevice()
{
    // Time on the wheel's side moves only when the test advances the clock, so the order of the
    // echoes below does not depend on the speed of the machine.
    Device device({.time = Device::FakeTime::Root});
    QVERIFY(device.connect(/*echoSets=*/true));
    auto* wheel = new GradeWheel(kShadows, kSide, &device.root);
    device.root.resize(400, 400);
    device.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));
    ColorWheelArc* arc = wheel->control();
    // Counts on shift_y because it goes out second: once it has arrived, the shift_x of the same
    // change has been sent too.
    const auto sets = [&] { return device.sim.receivedOn(kShadows + "/shift_y").size(); };
    const auto frame = [&] { device.clock->advance(std::chrono::milliseconds(17)); };

    // The device answers late on the wheel's clock: the press's echoes last.
    device.sim.setDelayClock(device.clock);
    // The clock stands still from the press to the release, so the press's echoes fall due at 40
    // ms and the move's at 10 ms. The older position therefore arrives last and would win if
    // echoes were applied.
    device.sim.setDelayMs(40);
    test::press(arc, QPointF(189, 100));
    QVERIFY(test::waitOnSocket([&] { return sets() == 1; }));
    device.sim.setDelayMs(10);
    test::sendMouse(arc, QEvent::MouseMove, QPointF(100, 11));
    QVERIFY(test::waitOnSocket([&] { return sets() == 2; }));
    // Someone else moves the wheel mid-drag; the value waits for the frame.
    device.sim.push(kShadows + "/shift_x", {-0.5f});
    QVERIFY(Device::landed(kShadows + "/shift_x", {-0.5}));
    test::release(arc, QPointF(100, 11));
    // Advances to 17 ms, past the move's echoes at 10 ms but short of the press's at 40 ms. It
    // also gives the value pushed mid-drag the frame it was waiting for.
    frame();
    QCOMPARE(arc->state().wheelPosition(), QPointF(0, -1));

    // The echoes land within the quiet time after the release: dropped.
    QVERIFY(Device::landed(kShadows + "/shift_y", {-1.0}));
    // Now at 47 ms, so the press's echoes are out. The registry then holds (1, 0) while the wheel
    // must stay at (0, -1), where the drag ended.
    device.clock->advance(std::chrono::milliseconds(30));
    QVERIFY(Device::landed(kShadows + "/shift_x", {1.0}));
    QVERIFY(Device::landed(kShadows + "/shift_y", {0.0}));
    frame();
    QCOMPARE(arc->state().wheelPosition(), QPointF(0, -1));
    QCOMPARE(arc->state().arcValue(), 0.5);

    // After it the device moves the wheel again; nothing dropped comes back.
    device.clock->advance(std::chrono::milliseconds(OscBinding::kQuietMs));
    device.sim.push(kShadows + "/shift_y", {0.5f});
    QVERIFY(Device::landed(kShadows + "/shift_y", {0.5}));
    frame();
    // Only y follows the new push. x stays 0 although the registry still holds the 1 from the late
    // echo.
    QCOMPARE(arc->state().wheelPosition(), QPointF(0, 0.5));
}

void TestGradeWheels::markerStandsWhereTheDeviceSays_data()
{
    QTest::addColumn<float>("shiftX");
    QTest::newRow("0.5: inside") << 0.5f;
    QTest::newRow("1.15: past the rim") << 1.15f;
}

void TestGradeWheels::markerStandsWhereTheDeviceSays()
{
    QFETCH(float, shiftX);
    Device device;
    QVERIFY(device.connect());
    auto* wheel = new GradeWheel(kShadows, kSide, &device.root);
    device.root.resize(400, 400);
    device.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));
    ColorWheelArc* arc = wheel->control();
    // Taken before the push, as the reference for the pixel comparison below.
    const QImage neutral = arc->grab().toImage();

    device.sim.push(kShadows + "/shift_x", {shiftX});
    QTRY_COMPARE(arc->state().wheelX(), double(shiftX));
    const QImage moved = arc->grab().toImage();
    QCOMPARE(moved.size(), neutral.size());

    // The marker's ring, 6.5 px round its centre, is the leftmost change
    // right of the centre's own marker, along the horizontal through it.
    const double dpr = moved.devicePixelRatio();
    const double centre = kSide / 2;
    const double radius = ColorWheelArcState::wheelRadius(kSide);
    int leftmost = -1;
    const int y = int(centre * dpr);
    // Starts 20 px right of the centre to step over the marker that vanished from there, which
    // would otherwise be the first difference. Positions are multiplied by dpr because the image
    // is in device pixels.
    for (int x = int((centre + 20) * dpr); x < moved.width() && leftmost < 0; ++x) {
        if (moved.pixel(x, y) != neutral.pixel(x, y))
            leftmost = x;
    }
    QVERIFY(leftmost >= 0);
    // For 0.5 this is 100 + 44.5 - 7.25 = 137.25. For 1.15 it is 100 + 102.35 - 7.25 = 195.1: the
    // marker's centre lies beyond the 200 px side, and just its left part can be seen.
    const double expected = centre + shiftX * radius - 7.25;
    QVERIFY2(std::abs(leftmost / dpr - expected) <= 1.5,
             qPrintable(QString("ring from x %1, expected %2").arg(leftmost / dpr).arg(expected)));
}

void TestGradeWheels::listenersGoWithTheWheel()
{
    const QString address = kShadows + "/shift_x";
    // No parent here, so the test itself decides when the wheel goes.
    auto* wheel = new GradeWheel(kShadows, kSide);
    // The wheel has registered the address already and this returns that entry. The pointer may be
    // used after the delete because the address outlives the wheel.
    OscParam* param = &OscRegistry::instance().registerAddress(address);
    QCOMPARE(param->listeners().size(), qsizetype(1));
    delete wheel;
    QCOMPARE(param->listeners().size(), qsizetype(0));
    // The address stays registered.
    QVERIFY(OscRegistry::instance().allParams().contains(address));
    // A listener left behind would be called here on a deleted wheel.
    OscRegistry::instance().dispatch(address, {0.5});
}

void TestGradeWheels::receivedRowsCarryTheWheelsVerdict()
{
    // Rows still waiting from earlier tests go to no one.
    QVERIFY(QTest::qWaitFor([] { return pendingOscLogRows() == 0; }));
    test::LogCapture log;
    Network network;
    AppRoot root(&network);
    auto* wheel = new GradeWheel(kShadows, kSide, &root);
    auto& registry = OscRegistry::instance();
    registry.dispatch(kShadows + "/shift_x", {0.5});
    // The NaN is refused by the wheel's handler, and that verdict must reach the log row as an
    // error.
    registry.dispatch(kShadows + "/lift", {kNaN});
    // The wheel's own send: an echo, not a received row.
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    wheel->sendValue("shift_y", 0.25);
    QTRY_COMPARE(log.rows.size(), 2);
    // No third row follows, after a later frame either.
    QVERIFY(log.caughtUp());
    QCOMPARE(log.rows.size(), 2);
    QCOMPARE(log.rows[0].address, kShadows + "/shift_x");
    QCOMPARE(log.rows[0].status, OscStatus::ok);
    QCOMPARE(log.rows[1].address, kShadows + "/lift");
    QCOMPARE(log.rows[1].status, OscStatus::error);
    // The neutral value the wheel started with; the refused NaN left it alone.
    QCOMPARE(wheel->control()->state().arcValue(), 0.5);
}

void TestGradeWheels::wheelSide_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<std::optional<double>>("height");
    QTest::addColumn<double>("side");
    // The knob block of a 160 px zone is (16 + 80) x 1.5 = 144 px.
    QTest::newRow("unbounded height: as wide as the zone") << 160.0 << std::optional<double>() << 160.0;
    // 600 - 28 - 144 leaves 428 px, more than the zone is wide, so the width wins.
    QTest::newRow("tall: capped at the width") << 160.0 << std::optional<double>(600) << 160.0;
    // Comes to 128 px, between the lower bound of 40 and the width of 160, so neither limit
    // applies.
    QTest::newRow("what is left above the knobs") << 160.0 << std::optional<double>(300) << 300.0 - 28 - 144;
    // 100 - 28 - 144 is -72, and the lower bound of 40 takes over.
    QTest::newRow("very short: 40") << 160.0 << std::optional<double>(100) << 40.0;
    QTest::newRow("exactly 40 wide, short") << 40.0 << std::optional<double>(10) << 40.0;
    QTest::newRow("narrower than 40: the width") << 30.0 << std::optional<double>(500) << 30.0;
    // Here the two limits conflict, and the width is the stronger: a side of 40 would stick out of
    // a 30 px zone.
    QTest::newRow("narrower than 40 and short: the width") << 30.0 << std::optional<double>(10) << 30.0;
    QTest::newRow("no width: 0") << 0.0 << std::optional<double>(300) << 0.0;
}

void TestGradeWheels::wheelSide()
{
    QFETCH(double, width);
    QFETCH(std::optional<double>, height);
    QFETCH(double, side);
    QCOMPARE(GradeZone::wheelSideFor(width, height), side);
}

void TestGradeWheels::laidOutWheelsFitTheirZones_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("roomy") << QSize(900, 600);
    QTest::newRow("short") << QSize(900, 150);
    QTest::newRow("narrow: zones under 40 px") << QSize(120, 400);
    QTest::newRow("nothing") << QSize(0, 0);
}

void TestGradeWheels::laidOutWheelsFitTheirZones()
{
    QFETCH(QSize, size);
    Network network;
    AppRoot root(&network);
    auto* wheels = new GradeWheels(kGradeBase, &root);
    wheels->resize(size);
    root.resize(900, 600);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // Lets pending layout events run, since the sides read below are set by the layout and not by
    // resize() alone.
    QApplication::processEvents();
    for (GradeZone* z : wheels->zones()) {
        const QWidget* content = z->wheel()->parentWidget();
        // Measured against the wheel's direct parent, the space it really has. Where that is 0
        // wide, this and the next check together allow only a side of 0.
        QVERIFY2(z->wheel()->side() <= std::max(0, content->width()),
                 qPrintable(QString("%1 in %2").arg(z->wheel()->side()).arg(content->width())));
        QVERIFY(z->wheel()->side() >= 0);
    }
}

void TestGradeWheels::zonesAreEquallyWide_data()
{
    QTest::addColumn<int>("width");
    // Widths less the two gaps that 3 divides, and two that it does not.
    QTest::newRow("376") << 376;
    // The three widths are consecutive, so whatever the gap is, exactly one of them leaves a
    // multiple of 3.
    QTest::newRow("377") << 377;
    QTest::newRow("378") << 378;
}

void TestGradeWheels::zonesAreEquallyWide()
{
    QFETCH(int, width);
    Network network;
    AppRoot root(&network);
    auto* wheels = new GradeWheels(kGradeBase, &root);
    root.resize(900, 600);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // Set after the window is up, so the zones are laid out again at exactly this width.
    wheels->setGeometry(0, 0, width, 400);
    QApplication::processEvents();
    QList<int> widths, gaps;
    const auto zones = wheels->zones();
    for (size_t i = 0; i < zones.size(); ++i) {
        widths << zones[i]->width();
        // QRect's right() is the last pixel inside, x + width - 1, hence the extra 1. A zone at x
        // 0 and 120 wide has right() 119, and with the next one at 128 the gap is 8.
        if (i > 0)
            gaps << zones[i]->x() - zones[i - 1]->geometry().right() - 1;
    }
    // A pixel or two that cannot be shared equally must stay unused at the edge and not widen one
    // zone.
    QCOMPARE(widths, QList<int>(3, widths.first()));
    QCOMPARE(gaps, QList<int>(2, GradeWheels::kGap));
    QVERIFY(zones.back()->geometry().right() < width);
}

// The test class is declared in this source file, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestGradeWheels)
#include "tst_grade_wheels.moc"
