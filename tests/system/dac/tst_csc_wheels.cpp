// The colour-space converter's wheels against the device simulator: what a
// press and a drag send, in which order and type, and what device values do.
#include "app/link/osc_registry.h"
#include "app/system/dac/csc_wheels.h"
#include "tests/send/send_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_push.h"
#include "tests/support/frame_wait.h"

#include <QTest>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>

using namespace velto;
using velto::test::SendDevice;

namespace {

// Half the picture's side, used for both coordinates. With the 96-unit side it is 48, so onRing(0)
// gives (92, 48).
constexpr double kCentre = CscWheelCanvas::kSide / 2;

// A point on the ring of the 96-unit picture at a screen angle (0 right,
// clockwise), at `radius` from the centre.
QPointF onRing(double angle, double radius = 44)
{
    // Screen y grows downwards, so adding the sine makes positive angles run clockwise: pi / 2 is
    // straight down, at (48, 92), and 3 * pi / 2 is the top.
    return {kCentre + radius * std::cos(angle), kCentre + radius * std::sin(angle)};
}

double gainOf(const Rgb& mix)
{
    return rgbToWheelCoords(mix).z;
}

} // namespace

// Wire behaviour is tested with mouse events or pushed values and a simulated device; the geometry
// is tested by calling dragWheel() directly, in picture units and with no device. The wheels are
// indexed red 0, green 1, blue 2, and start as (1, 0, 0), (0, 1, 0) and (0, 0, 1).
class TestCscWheels : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this before each test function and each data row. The registry is one per process
    // and fills controls when they bind, so a value left by an earlier row would show up in the
    // next card.
    void init() { OscRegistry::instance().resetForTesting(); }

    void centrePressSendsThirdsInOrder();
    void arcPositions_data();
    void arcPositions();
    void arcDragKeepsItsMode();
    void deviceValueMovesOneEntry_data();
    void deviceValueMovesOneEntry();
    void withoutPathNothingIsSent();
    void cachedValuesShowAtBind();
};

void TestCscWheels::centrePressSendsThirdsInOrder()
{
    SendDevice device;
    QVERIFY(device.connect());
    auto* wheels = device.place(new CscWheels, {QStringLiteral("dac/2")});
    wheels->resize(400, 200);
    device.root.show();
    CscWheelCanvas* red = wheels->canvas(0);
    // The canvas has been laid out at its own size, so the middle is taken from the widget's width
    // and height in pixels, not from kCentre.
    test::press(red, QPointF(red->width() / 2.0, red->height() / 2.0));
    test::release(red, QPointF(red->width() / 2.0, red->height() / 2.0));
    QTRY_COMPARE(device.sim.received().size() > 2, true);
    // The received list also holds the link's own messages, so a count of three proves little. r2b
    // is the last of the expected three, which makes it the one to wait for before the order is
    // read.
    QTRY_COMPARE(device.sentOn(QStringLiteral("/dac/2/csc/r2b")).size(), 1);
    QStringList order;
    for (const auto& m : device.sim.received()) {
        if (!m.address.startsWith(QLatin1String("/dac/")))
            continue;
        order << m.address;
        QCOMPARE(m.typeTags, QStringLiteral("f"));
        // The wire carries 32 bits, so 1/3 is narrowed on both sides before comparing.
        QCOMPARE(float(m.args.first().toDouble()), float(1.0 / 3.0));
    }
    QCOMPARE(order, (QStringList{"/dac/2/csc/r2r", "/dac/2/csc/r2g", "/dac/2/csc/r2b"}));
    // The wheel keeps the full double: 1/3 as a float is off by about 1e-8, so a mix overwritten
    // with the narrowed value would fail this tolerance.
    for (double v : wheels->mixes()[0])
        QVERIFY(std::abs(v - 1.0 / 3.0) < 1e-9);
    // The echo reached the registry: the other wheels are as they were.
    QCOMPARE(OscRegistry::instance().allParams().find(QStringLiteral("/dac/2/csc/r2g"))->value().first().toReal(),
             1.0 / 3.0);
    QCOMPARE(wheels->mixes()[1], (Rgb{0, 1, 0}));
}

// The scale runs clockwise over 270 degrees from -2 at the lower left to +2 at the lower right,
// with 0 at the top. Pointing right is 90 of the 135 degrees between 0 and +2, hence 2 * 90 / 135
// = 4/3.
void TestCscWheels::arcPositions_data()
{
    using std::numbers::pi;
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<double>("gain");
    // The bottom quarter of the ring has no scale, and a point there takes the nearer end. A step
    // of 0.05 radians to either side of straight down therefore flips the gain between +2 and -2.
    QTest::newRow("ring just right of straight down: +2") << onRing(pi / 2 - 0.05) << 2.0;
    QTest::newRow("ring just left of straight down: -2") << onRing(pi / 2 + 0.05) << -2.0;
    QTest::newRow("top of the ring: 0") << onRing(3 * pi / 2) << 0.0;
    QTest::newRow("start of the ring: -2") << onRing(3 * pi / 4) << -2.0;
    QTest::newRow("pointing right: +4/3") << onRing(0) << 4.0 / 3.0;
}

void TestCscWheels::arcPositions()
{
    QFETCH(QPointF, at);
    QFETCH(double, gain);
    CscWheels wheels;
    const WheelCoords before = rgbToWheelCoords(wheels.mixes()[1]);
    // The last argument marks the start of a press, which is when the mode is chosen. At radius 44
    // the point lies outside the disk, so it selects the arc.
    wheels.dragWheel(1, at, true);
    QCOMPARE(wheels.dragMode(), CscWheels::DragMode::arc);
    const WheelCoords after = rgbToWheelCoords(wheels.mixes()[1]);
    QVERIFY2(std::abs(after.z - gain) < 1e-9, qPrintable(QString::number(after.z)));
    // Only the gain moves.
    QVERIFY(std::abs(after.x - before.x) < 1e-9);
    QVERIFY(std::abs(after.y - before.y) < 1e-9);
}

// The mode is decided by where the press lands and holds until the next press, even if the pointer
// crosses into the other zone.
void TestCscWheels::arcDragKeepsItsMode()
{
    CscWheels wheels;
    // One unit beyond the disk's radius of 40, pointing right, so this press sets the gain to 4/3.
    wheels.dragWheel(2, QPointF(kCentre + 41, kCentre), true);
    QCOMPARE(wheels.dragMode(), CscWheels::DragMode::arc);
    const WheelCoords start = rgbToWheelCoords(wheels.mixes()[2]);
    // Into the disk, up and to the left of the centre.
    wheels.dragWheel(2, QPointF(kCentre - 10, kCentre - 10), false);
    // The new point is about 14 from the centre, which would count as disk if the mode were chosen
    // again. Its angle is 90 degrees past the start of the scale, so the gain becomes -2 + 4 * 90
    // / 270 = -2/3.
    const WheelCoords moved = rgbToWheelCoords(wheels.mixes()[2]);
    QCOMPARE(wheels.dragMode(), CscWheels::DragMode::arc);
    QVERIFY(std::abs(moved.x - start.x) < 1e-9 && std::abs(moved.y - start.y) < 1e-9);
    QVERIFY(std::abs(moved.z - start.z) > 0.1);

    // A press 40 from the centre is still on the disk.
    wheels.dragWheel(2, QPointF(kCentre + 40, kCentre), true);
    QCOMPARE(wheels.dragMode(), CscWheels::DragMode::disk);
    // A disk press moves x and y but carries over the gain that the arc drag left.
    QVERIFY(std::abs(gainOf(wheels.mixes()[2]) - moved.z) < 1e-9);
}

// The entry starts at 0, so an expected 0 means that the pushed value was ignored.
void TestCscWheels::deviceValueMovesOneEntry_data()
{
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<double>("g2b");
    QTest::newRow("0.5 float") << QVariantList{0.5} << 0.5;
    QTest::newRow("int 2") << QVariantList{2} << 2.0;
    QTest::newRow("text is ignored") << QVariantList{QStringLiteral("0.5")} << 0.0;
    QTest::newRow("empty is ignored") << QVariantList{} << 0.0;
    // Beyond what a wheel reaches the value is held at its edge.
    QTest::newRow("float lowest held at -4") << QVariantList{-FLT_MAX} << -4.0;
    QTest::newRow("float max held at 4") << QVariantList{FLT_MAX} << 4.0;
    QTest::newRow("int min held at -4") << QVariantList{INT_MIN} << -4.0;
    // Non-finite values are dropped, not held at an edge: infinity leaves 0 where FLT_MAX gives 4.
    QTest::newRow("infinity is ignored") << QVariantList{std::numeric_limits<float>::infinity()} << 0.0;
    QTest::newRow("NaN is ignored") << QVariantList{std::numeric_limits<float>::quiet_NaN()} << 0.0;
}

void TestCscWheels::deviceValueMovesOneEntry()
{
    QFETCH(QVariantList, args);
    QFETCH(double, g2b);
    SendDevice device;
    QVERIFY(device.connect());
    auto* wheels = device.place(new CscWheels, {QStringLiteral("dac/2")});
    device.sim.push(QStringLiteral("/dac/2/csc/g2b"), args);
    // An accepted value can be awaited by its effect. An ignored one changes nothing, so the test
    // has to make sure it was processed before checking that the mix is unchanged.
    if (g2b != 0) {
        QTRY_COMPARE(wheels->mixes()[1][2], g2b);
    } else {
        // Read by the link, and handed on with the frame.
        QVERIFY(test::roundTrip(device.sim, device.network));
        QVERIFY(test::waitForFrame(wheels));
    }
    // The address names wheel and entry: g2b is entry 2 of wheel 1. The other entries and wheels
    // must keep their start values.
    QCOMPARE(wheels->mixes()[1], (Rgb{0, 1, g2b}));
    QCOMPARE(wheels->mixes()[0], (Rgb{1, 0, 0}));
    QCOMPARE(wheels->mixes()[2], (Rgb{0, 0, 1}));
    QCOMPARE(wheels->canvas(1)->mix(), wheels->mixes()[1]);
    // Applying a device value must not send it back, or the two sides could keep answering each
    // other.
    QVERIFY(device.sentOn(QStringLiteral("/dac/2/csc/g2b")).isEmpty());
    // The wheel paints from the value without a complaint.
    test::ConsoleCapture console;
    wheels->resize(400, 200);
    device.root.show();
    // Grabbing renders the widget at once, so painting with extreme values such as -4 happens
    // while the console is being captured.
    QVERIFY(!wheels->grab().isNull());
    QCOMPARE(console.warnings, QStringList());
}

void TestCscWheels::withoutPathNothingIsSent()
{
    SendDevice device;
    QVERIFY(device.connect());
    auto* wheels = device.place(new CscWheels, {});
    QCOMPARE(wheels->basePath(), QString());
    wheels->dragWheel(0, QPointF(kCentre, kCentre), true);
    // The wheel still works locally without a path: the green entry of the red wheel goes from 0
    // to 1/3.
    QVERIFY(std::abs(wheels->mixes()[0][1] - 1.0 / 3.0) < 1e-9);
    // Waiting for a full round trip gives a stray message time to arrive; without it the loop
    // below could pass too early.
    QVERIFY(test::roundTrip(device.sim, device.network));
    for (const auto& m : device.sim.received())
        QVERIFY2(m.address == QLatin1String("/sync") || m.address == QLatin1String("/ack")
                     || m.address == QLatin1String("/test/round_trip"),
                 qPrintable(m.address));
}

void TestCscWheels::cachedValuesShowAtBind()
{
    auto& registry = OscRegistry::instance();
    registry.registerAddress(QStringLiteral("/dac/3/csc/b2r"));
    // The value is in the registry before the card exists and the device is never connected, so
    // the card can only get it while binding. b2r is entry 0 of wheel 2.
    registry.dispatch(QStringLiteral("/dac/3/csc/b2r"), {0.25});
    SendDevice device;
    auto* wheels = device.place(new CscWheels, {QStringLiteral("dac/3")});
    QCOMPARE(wheels->mixes()[2], (Rgb{0.25, 0, 1}));
}

QTEST_MAIN(TestCscWheels)
#include "tst_csc_wheels.moc"
