// The kit's 0/1 switch on each wire: what two taps put on the socket, and
// which device values set it.
#include "app/controls/inputs/osc_switch.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "tests/support/device_sim.h"
#include "tests/support/log_capture.h"
#include "tests/support/pointer_input.h"
#include "tests/support/simulated_device.h"

#include <QTest>
#include <QVBoxLayout>

using namespace velto;

namespace {

// The plainest look: a 40 x 24 switch that paints nothing.
class Switch : public OscSwitch {
public:
    // Built without a parent; the path segment that wraps it puts it into the widget tree.
    explicit Switch(OscSwitchWire wire) : OscSwitch(QStringLiteral("Switch"), wire, nullptr) {}
    QSize sizeHint() const override { return {40, 24}; }
};

// A switch of the given wire below "return/tbc/enabled", under `parent`.
Switch* switchUnder(QWidget* parent, OscSwitchWire wire)
{
    auto* sw = new Switch(wire);
    new OscPathSegment(QStringLiteral("return/tbc/enabled"), sw, parent);
    // Comes after the segment is in place, as the address is made from the segments above the
    // switch.
    OscBinding::bindTree(parent);
    return sw;
}

// This is the segment text with a leading slash, so it has to change together with the two
// "return/tbc/enabled" literals in the code.
const QString kAddress = QStringLiteral("/return/tbc/enabled");

} // namespace

class OscSwitchTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row too, so a value dispatched in one row is not cached for the next
    // switch at the same address.
    void init() { OscRegistry::instance().resetForTesting(); }

    void twoTapsOnTheWire_data();
    void twoTapsOnTheWire();
    void receivedValues_data();
    void receivedValues();
};

void OscSwitchTest::twoTapsOnTheWire_data()
{
    QTest::addColumn<OscSwitchWire>("wire");
    QTest::addColumn<QVariantList>("sent");
    // The variant's type matters as much as its value: int 1 and bool true encode to different
    // packets.
    QTest::newRow("int32: 1 then 0") << OscSwitchWire::int32 << QVariantList{1, 0};
    QTest::newRow("boolean: T then F") << OscSwitchWire::boolean << QVariantList{true, false};
}

void OscSwitchTest::twoTapsOnTheWire()
{
    QFETCH(OscSwitchWire, wire);
    QFETCH(QVariantList, sent);
    test::SimulatedDevice device;
    QVERIFY(device.connect());
    auto* sw = new Switch(wire);
    device.showColumn(QSize(200, 100))->addWidget(new OscPathSegment(QStringLiteral("return/tbc/enabled"), sw));
    OscBinding::bindTree(&device.root);
    QVERIFY(QTest::qWaitForWindowExposed(device.root.window()));
    QCOMPARE(sw->oscAddress(), kAddress);

    // Taken after the window is exposed, when the layout has given the switch its size.
    const QPointF centre = QRectF(sw->rect()).center();
    test::tap(sw, centre);
    QVERIFY(sw->isOn());
    test::tap(sw, centre);
    QVERIFY(!sw->isOn());
    QTRY_COMPARE(device.sim.receivedOn(kAddress).size(), 2);
    const auto received = device.sim.receivedOn(kAddress);
    // Comparing whole packets with liblo's encoding covers the type tag and padding, not just the
    // value: int 1 goes out as tag i with four data bytes, true as tag T with none.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(received[i].raw, sim::encodeWithLiblo(kAddress, {sent[i]}));
}

void OscSwitchTest::receivedValues_data()
{
    QTest::addColumn<OscSwitchWire>("wire");
    QTest::addColumn<bool>("start");
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<OscStatus>("status");
    // These six rows hold on both wires. The wires part over T and F, which boolean takes and
    // int32 refuses, hence the four rows after the loop.
    for (const auto& [name, wire] : {std::pair{"int32", OscSwitchWire::int32}, std::pair{"boolean", OscSwitchWire::boolean}}) {
        QTest::addRow("%s: 1 turns on", name) << wire << false << OscArgs{1} << true << OscStatus::ok;
        QTest::addRow("%s: 0 turns off", name) << wire << true << OscArgs{0} << false << OscStatus::ok;
        QTest::addRow("%s: -1 turns on", name) << wire << false << OscArgs{-1} << true << OscStatus::ok;
        QTest::addRow("%s: 1.0 is refused", name) << wire << false << OscArgs{1.0} << false << OscStatus::error;
        QTest::addRow("%s: \"1\" is refused", name) << wire << false << OscArgs{"1"} << false << OscStatus::error;
        QTest::addRow("%s: no argument is refused", name) << wire << true << OscArgs{} << true << OscStatus::error;
    }
    QTest::newRow("int32: T is refused") << OscSwitchWire::int32 << false << OscArgs{true} << false
                                         << OscStatus::error;
    QTest::newRow("int32: F is refused while on") << OscSwitchWire::int32 << true << OscArgs{false} << true
                                                  << OscStatus::error;
    QTest::newRow("boolean: T turns on") << OscSwitchWire::boolean << false << OscArgs{true} << true << OscStatus::ok;
    QTest::newRow("boolean: F turns off") << OscSwitchWire::boolean << true << OscArgs{false} << false
                                          << OscStatus::ok;
}

void OscSwitchTest::receivedValues()
{
    QFETCH(OscSwitchWire, wire);
    QFETCH(bool, start);
    QFETCH(OscArgs, args);
    QFETCH(bool, shown);
    QFETCH(OscStatus, status);
    test::LogCapture log;
    QWidget root;
    Switch* sw = switchUnder(&root, wire);
    // The switch starts off and is given no initial value here, so it is turned on with an int 1,
    // which both wires accept.
    if (start)
        OscRegistry::instance().dispatch(kAddress, {1});
    QCOMPARE(sw->isOn(), start);
    // Waiting for the first log row keeps it apart from the second, so that last() below is the
    // one for `args`. With `start` false, no row may have come yet.
    QTRY_COMPARE(log.rows.size(), start ? 1 : 0);
    OscRegistry::instance().dispatch(kAddress, args);
    QCOMPARE(sw->isOn(), shown);
    QTRY_COMPARE(log.rows.size(), start ? 2 : 1);
    QCOMPARE(log.rows.last().status, status);
}

QTEST_MAIN(OscSwitchTest)
#include "tst_osc_switch.moc"
