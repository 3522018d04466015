/*
 * Tests a checkbox bound to an OSC address: which device values set it, what a click puts on the
 * wire, and when the owner's configured value gives way to the device's. Some tests feed values
 * straight into the shared registry, which updates the box at once; others connect a simulated
 * device and wait, because packets take time to arrive. Where nothing may be sent, a round trip
 * with a marker message shows that the queue has drained. The registry is a singleton, so it is
 * reset before each test.
 */
#include "app/controls/inputs/osc_checkbox.h"
#include "app/shell/app_root.h"
#include "app/link/network.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "tests/support/device_sim.h"
#include "tests/support/log_capture.h"
#include "tests/support/simulated_device.h"
#include "tests/support/registry_push.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>

using namespace velto;
using velto::test::LogCapture;
using velto::sim::DeviceSim;

namespace {

using Device = test::SimulatedDevice;

// A checkbox below the given address segment (none for ""), under `parent`.
OscCheckbox* checkboxAt(QWidget* parent, const QString& segment, OscCheckboxConfig config)
{
    auto* box = new OscCheckbox(std::move(config));
    if (segment.isEmpty())
        box->setParent(parent);
    else
        new OscPathSegment(segment, box, parent);
    // The address comes from the segments above the box, so binding runs last, when the box sits
    // in its final place in the tree.
    OscBinding::bindTree(parent);
    return box;
}

void click(OscCheckbox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
}

} // namespace

class OscCheckboxTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so no address or cached
    // value carries over to the next.
    void init() { OscRegistry::instance().resetForTesting(); }

    void receivedValues_data();
    void receivedValues();
    void clickSendsBooleanToDevice();
    void readOnlyDoesNothing();
    void unboundIsLocal_data();
    void unboundIsLocal();
    void clickWhileDisconnectedStillEchoes();
    void ownerRebuildKeepsDeviceValue();
    void cachedValueShowsAtBind();
};

void OscCheckboxTest::receivedValues_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<OscStatus>("status");
    QTest::newRow("T turns on") << false << OscArgs{true} << true << OscStatus::ok;
    QTest::newRow("F turns off") << true << OscArgs{false} << false << OscStatus::ok;
    QTest::newRow("0 turns off") << true << OscArgs{0} << false << OscStatus::ok;
    QTest::newRow("7 turns on") << false << OscArgs{7} << true << OscStatus::ok;
    // An int counts as on unless it is 0, so negative values do too.
    QTest::newRow("-1 turns on") << false << OscArgs{-1} << true << OscStatus::ok;
    // A refused value must leave the box as it started. Starting off shows that 1.0 is not
    // converted to true; where the box starts on and gets "1", the value would look the same
    // either way and the error status makes the difference.
    QTest::newRow("1.0 is refused") << false << OscArgs{1.0} << false << OscStatus::error;
    QTest::newRow("\"T\" is refused") << false << OscArgs{"T"} << false << OscStatus::error;
    QTest::newRow("\"1\" is refused while on") << true << OscArgs{"1"} << true << OscStatus::error;
    QTest::newRow("blob is refused") << true << OscArgs{QByteArray("\x01", 1)} << true << OscStatus::error;
    QTest::newRow("no argument is refused") << true << OscArgs{} << true << OscStatus::error;
}

void OscCheckboxTest::receivedValues()
{
    QFETCH(bool, start);
    QFETCH(OscArgs, args);
    QFETCH(bool, shown);
    QFETCH(OscStatus, status);
    LogCapture log;
    QWidget root;
    int callbacks = 0;
    OscCheckbox* box = checkboxAt(&root, "return/tbc/enabled",
                                  {.value = start, .onChanged = [&callbacks](bool) { ++callbacks; }});
    QCOMPARE(box->oscAddress(), QStringLiteral("/return/tbc/enabled"));
    OscRegistry::instance().dispatch(QStringLiteral("/return/tbc/enabled"), args);
    QCOMPARE(box->value(), shown);
    // The log row is waited for, while the value above was checked right after dispatch: the box
    // follows at once, the log may come later.
    QTRY_COMPARE(log.rows.size(), 1);
    QCOMPARE(log.rows[0].status, status);
    // A value from the device is shown, never reported or sent back.
    QCOMPARE(callbacks, 0);
}

void OscCheckboxTest::clickSendsBooleanToDevice()
{
    Device device;
    QVERIFY(device.connect());
    QList<bool> changes;
    OscCheckbox* box = checkboxAt(&device.root, "return/tbc/enabled",
                                  {.onChanged = [&changes](bool v) { changes << v; }});
    click(box);
    QVERIFY(box->value());
    click(box);
    QVERIFY(!box->value());
    const QString address = QStringLiteral("/return/tbc/enabled");
    // The OSC type tags T and F carry the value themselves, so the tags alone tell what was sent.
    QTRY_COMPARE(device.tagsOn(address), (QStringList{"T", "F"}));
    QCOMPARE(changes, (QList<bool>{true, false}));
}

void OscCheckboxTest::readOnlyDoesNothing()
{
    Device device;
    QVERIFY(device.connect());
    int callbacks = 0;
    OscCheckbox* box = checkboxAt(&device.root, "return/tbc/enabled",
                                  {.value = true, .readOnly = true, .onChanged = [&callbacks](bool) { ++callbacks; }});
    QCOMPARE(box->cursor().shape(), Qt::ArrowCursor);
    click(box);
    QVERIFY(box->value());
    QCOMPARE(callbacks, 0);
    // Whatever the box queued is out once a marker behind it is.
    QVERIFY(test::roundTrip(device.sim, device.network));
    QVERIFY(device.sim.receivedOn(QStringLiteral("/return/tbc/enabled")).isEmpty());
    // The device still sets it.
    OscRegistry::instance().dispatch(QStringLiteral("/return/tbc/enabled"), {false});
    QVERIFY(!box->value());

    box->setConfig({.value = true, .readOnly = false});
    QCOMPARE(box->cursor().shape(), Qt::PointingHandCursor);
}

void OscCheckboxTest::unboundIsLocal_data()
{
    QTest::addColumn<QString>("segment");
    QTest::addColumn<bool>("bindEnabled");
    QTest::newRow("binding switched off below segments") << "adc/clamp" << false;
    QTest::newRow("bound but no segment above") << "" << true;
}

void OscCheckboxTest::unboundIsLocal()
{
    QFETCH(QString, segment);
    QFETCH(bool, bindEnabled);
    Device device;
    QVERIFY(device.connect());
    QList<bool> changes;
    OscCheckbox* box = checkboxAt(&device.root, segment,
                                  {.onChanged = [&changes](bool v) { changes << v; }, .oscBindEnabled = bindEnabled});
    QCOMPARE(box->oscAddress(), QString());
    click(box);
    QVERIFY(box->value());
    QCOMPARE(changes, QList<bool>{true});
    QVERIFY(OscRegistry::instance().allParams().isEmpty());
    QVERIFY(test::roundTrip(device.sim, device.network));
    // With no address to look up, all received traffic is checked: apart from /sync and /ack, just
    // the round trip's marker may have come.
    for (const auto& m : device.sim.received())
        QVERIFY2(m.address == QLatin1String("/sync") || m.address == QLatin1String("/ack")
                     || m.address == QLatin1String("/test/round_trip"),
                 qPrintable(m.address));
}

void OscCheckboxTest::clickWhileDisconnectedStillEchoes()
{
    Network network;
    AppRoot root(&network);
    bool reported = false;
    OscCheckbox* a = checkboxAt(&root, "setup/dhcp", {.onChanged = [&reported](bool v) { reported = v; }});
    OscCheckbox* b = checkboxAt(&root, "setup/dhcp", {});
    // Must come before the click. Qt Test also fails the test if the message does not appear, so
    // this line checks for it too.
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    click(a);
    QVERIFY(a->value());
    QVERIFY(reported);
    // Both boxes share one address, so the second follows the first through the registry without a
    // device.
    QVERIFY(b->value());
}

void OscCheckboxTest::ownerRebuildKeepsDeviceValue()
{
    QWidget root;
    OscCheckbox* box = checkboxAt(&root, "dac/1/enable", {.value = false});
    OscRegistry::instance().dispatch(QStringLiteral("/dac/1/enable"), {true});
    QVERIFY(box->value());
    // The owner's value is compared with its previous one, false, not with the true on show, so an
    // unchanged config does not undo what the device set.
    box->setConfig({.value = false});
    QVERIFY(box->value());
    // A changed value from the owner is taken.
    box->setConfig({.value = true});
    OscRegistry::instance().dispatch(QStringLiteral("/dac/1/enable"), {false});
    QVERIFY(!box->value());
    box->setConfig({.value = false});
    QVERIFY(!box->value());
    // From false to true is a change by the owner, so it wins over the device's last false.
    box->setConfig({.value = true});
    QVERIFY(box->value());
}

void OscCheckboxTest::cachedValueShowsAtBind()
{
    auto& registry = OscRegistry::instance();
    // The value arrives before a box exists; binding must pick up the stored 1 over the configured
    // false.
    registry.registerAddress(QStringLiteral("/dac/2/enable"));
    registry.dispatch(QStringLiteral("/dac/2/enable"), {1});
    QWidget root;
    OscCheckbox* box = checkboxAt(&root, "dac/2/enable", {.value = false});
    QVERIFY(box->value());
}

QTEST_MAIN(OscCheckboxTest)
#include "tst_osc_checkbox.moc"
