// The "Network Setup" card against the simulator: the validation messages,
// errors only after the first Apply, Apply's six messages in order with
// their echoes and the closing bar, the refusal without a link, and the
// values the device (or the registry before the card) supplies.
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/controls/inputs/osc_checkbox.h"
#include "app/link/osc_registry.h"
#include "app/system/setup/network_field.h"
#include "app/system/setup/network_setup_section.h"
#include "app/system/setup/network_validation.h"
#include "tests/support/frame_wait.h"
#include "tests/support/manual_bar_timer.h"
#include "tests/support/pointer_input.h"
#include "tests/support/registry_push.h"
#include "tests/support/sim_device_settings.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace velto;
using velto::sim::SimDeviceSettings;

namespace {

// Puts one card into the simulator's window and records what the bar's timer is asked to do. A
// test makes its own Bench and calls start() first, because until then card is null and bars
// points at nothing.
struct Bench {
    test::SimulatedDevice device;
    // Members are initialised in the order they are declared, so device has to stay above this
    // line, whose initialiser already uses device.sim. It also puts the handlers in place before
    // start() connects.
    SimDeviceSettings* settings = sim::installDeviceSettingsHandlers(device.sim);
    NetworkSetupSection* card = nullptr;
    // Set by start(). The tests compare the whole list of started durations, so a bar that started
    // its timer twice would show as a second entry.
    std::shared_ptr<test::ManualBarTimer::Log> bars;

    // With connected false the && skips device.connect() and the card is still shown, which gives
    // a test a card without a link. False means that the connection or the window failed, so
    // callers wrap the call in QVERIFY.
    bool start(bool connected = true)
    {
        if (connected && !device.connect())
            return false;
        QVBoxLayout* column = device.showColumn({700, 700});
        card = new NetworkSetupSection;
        // Adding the card to the layout hands it to the widget the column lays out, so the bench
        // doesn't delete it.
        column->addWidget(card);
        column->addStretch(1);
        // The host is looked up from the card, so the card must already be in the column. It must
        // also come before the first apply(), or that bar's start would be missing from the log.
        bars = test::ManualBarTimer::install(BottomBarHost::of(card));
        return QTest::qWaitForWindowExposed(&device.root);
    }
    AppAlertBar* bar() const { return BottomBarHost::of(card)->currentBar(); }
    // An empty string stands for no bar at all, so a test can check that nothing was shown without
    // touching a null bar.
    QString barText() const { return bar() ? bar()->message() : QString(); }
    // Goes through key events, so the field's typing filter sees each character, whereas setText()
    // on the field gets round it. An empty text just clears the field. The field must be enabled,
    // since Qt drops key events to a disabled widget.
    void type(NetworkField* f, const QString& text)
    {
        f->editor()->selectAll();
        QTest::keyClick(f->editor(), Qt::Key_Backspace);
        QTest::keyClicks(f->editor(), text);
    }
    // The count that apply() returns says nothing about arrival. This waits until the simulator
    // has handled the apply message, after which its log and applied values can be read.
    bool waitForApply() const
    {
        return test::waitOnSocket([this] { return settings->applied().has_value(); });
    }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name.
class NetworkSetupTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. The registry is one object for the whole process,
    // so without the reset a value echoed by one row would be the starting value of the next card.
    void init() { OscRegistry::instance().resetForTesting(); }

    void validation_data();
    void validation();
    void firstDisplay();
    void errorsOnlyAfterTheFirstApply();
    void typingFilters_data();
    void typingFilters();
    void applySendsTheBundleInOrder_data();
    void applySendsTheBundleInOrder();
    void invalidFormSendsNothing();
    void notConnectedSendsNothing();
    void deviceValues_data();
    void deviceValues();
    void showsWhatTheRegistryHeld();
    void deviceValueAfterAHandTick_data();
    void deviceValueAfterAHandTick();
};

// An empty message means that the text is accepted. The dhcp column has no effect on the host
// rows, as the host name check doesn't take it.
void NetworkSetupTest::validation_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("message");
    QTest::newRow("host ok") << "host" << "velto-1.studio" << true << "";
    // Blanks alone count as empty, so the message asks for a value instead of calling it invalid.
    QTest::newRow("host empty") << "host" << "  " << true << "Hostname is required";
    QTest::newRow("host two dots") << "host" << "a..b" << true << "Enter a valid hostname";
    QTest::newRow("host trailing dot") << "host" << "velto." << true << "Enter a valid hostname";
    QTest::newRow("host leading hyphen") << "host" << "-velto" << true << "Hostname labels cannot start/end with -";
    QTest::newRow("host trailing hyphen") << "host" << "a.velto-" << true << "Hostname labels cannot start/end with -";
    QTest::newRow("host label 63") << "host" << QString(63, u'a') << true << "";
    QTest::newRow("host label 64") << "host" << QString(64, u'a') << true << "Hostname label is too long";
    // One label of 254 characters breaks both length limits. The expected message is the one for
    // the whole name, so that check has to win over the 63-character limit on a label.
    QTest::newRow("host 254") << "host" << QString(254, u'a') << true << "Hostname is too long";
    QTest::newRow("host underscore") << "host" << "a_b" << true << "Enter a valid hostname";
    // With DHCP on the address is not checked at all, so even "junk" passes.
    QTest::newRow("ip dhcp anything") << "ip" << "junk" << true << "";
    QTest::newRow("ip empty") << "ip" << "" << false << "IP Address is required";
    QTest::newRow("router empty") << "router" << " " << false << "Router is required";
    QTest::newRow("ip three parts") << "ip" << "10.0.1" << false << "Enter a valid IPv4 address";
    QTest::newRow("ip empty part") << "ip" << "10..0.1" << false << "Enter a valid IPv4 address";
    QTest::newRow("ip leading zero") << "ip" << "10.01.0.1" << false << "Avoid leading zeros";
    QTest::newRow("ip 256") << "ip" << "10.0.0.256" << false << "Enter a valid IPv4 address";
    // The part has 20 digits, more than a 64-bit integer can hold, and must still end in the
    // ordinary message.
    QTest::newRow("ip huge part") << "ip" << "10.0.0.99999999999999999999" << false << "Enter a valid IPv4 address";
    QTest::newRow("ip 0255 leading zero") << "ip" << "10.0.0.0255" << false << "Avoid leading zeros";
    // Range wins over leading zeros: 0255 is 255 and gets the zero message, while 0256 is 256 and
    // is refused as an address.
    QTest::newRow("ip 0256 out of range") << "ip" << "10.0.0.0256" << false << "Enter a valid IPv4 address";
    QTest::newRow("ip 0.0.0.0") << "ip" << "0.0.0.0" << false << "";
    QTest::newRow("mask empty") << "mask" << "" << false << "Netmask is required";
    QTest::newRow("mask 0.0.0.0") << "mask" << "0.0.0.0" << false << "Use a valid subnet mask";
    QTest::newRow("mask all ones") << "mask" << "255.255.255.255" << false << "Use a valid subnet mask";
    // The second part is all zeros and the third all ones again, so the one bits don't form a
    // single run from the left.
    QTest::newRow("mask holes") << "mask" << "255.0.255.0" << false << "Netmask must be contiguous";
    QTest::newRow("mask /31") << "mask" << "255.255.255.254" << false << "";
    QTest::newRow("mask /1") << "mask" << "128.0.0.0" << false << "";
    QTest::newRow("mask leading zero") << "mask" << "255.255.00.0" << false << "Avoid leading zeros";
    QTest::newRow("mask dhcp anything") << "mask" << "x" << true << "";
}

// Calls the checks directly, without a card. A field name other than host, ip or router goes to
// the netmask check.
void NetworkSetupTest::validation()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, dhcp);
    QFETCH(QString, message);
    std::optional<QString> got;
    if (field == QLatin1String("host"))
        got = netcheck::hostname(text);
    else if (field == QLatin1String("ip"))
        got = netcheck::ipv4(text, QStringLiteral("IP Address"), dhcp);
    else if (field == QLatin1String("router"))
        got = netcheck::ipv4(text, QStringLiteral("Router"), dhcp);
    else
        got = netcheck::netmask(text, dhcp);
    // No error and an empty error both come out as an empty string, which is what the accepted
    // rows expect.
    QCOMPARE(got.value_or(QString()), message);
}

// Nothing is pushed here, so these are the values the card shows by itself after connecting: DHCP
// on, with the address fields locked but still filled.
void NetworkSetupTest::firstDisplay()
{
    Bench b;
    QVERIFY(b.start());
    QVERIFY(b.card->dhcp());
    QVERIFY(b.card->dhcpBox()->value());
    for (NetworkField* f : {b.card->ip(), b.card->netmask(), b.card->router()})
        QVERIFY(!f->editor()->isEnabled());
    QVERIFY(b.card->hostname()->editor()->isEnabled());
    // The host name discovery falls back to.
    QCOMPARE(b.card->hostname()->text(), QStringLiteral("velto.local"));
    QCOMPARE(b.card->ip()->text(), QStringLiteral("192.168.2.75"));
}

// Follows one form through both phases. Before the first Apply an empty host name stays without a
// message; afterwards each edit updates the message at once.
void NetworkSetupTest::errorsOnlyAfterTheFirstApply()
{
    Bench b;
    QVERIFY(b.start());
    b.type(b.card->hostname(), QString());
    QCOMPARE(b.card->hostname()->error(), QString());
    // The refused Apply returns 0 and switches the messages on for the edits that follow.
    QCOMPARE(b.card->apply(), 0);
    QCOMPARE(b.card->hostname()->error(), QStringLiteral("Hostname is required"));
    // Uses keyClicks rather than type(), which would clear the field. The text grows from "ab-",
    // with a hyphen at the end, to "ab-c", where the same hyphen is inside the label and the error
    // goes away.
    QTest::keyClicks(b.card->hostname()->editor(), QStringLiteral("ab-"));
    QCOMPARE(b.card->hostname()->error(), QStringLiteral("Hostname labels cannot start/end with -"));
    QTest::keyClicks(b.card->hostname()->editor(), QStringLiteral("c"));
    QCOMPARE(b.card->hostname()->error(), QString());
    // DHCP off: the address fields are checked from now on too.
    QTest::mouseClick(b.card->dhcpBox(), Qt::LeftButton);
    QVERIFY(!b.card->dhcp());
    QVERIFY(b.card->ip()->editor()->isEnabled());
    // No second Apply comes before this check: the first one, made while DHCP was on, is enough
    // for the netmask to report as it is typed.
    b.type(b.card->netmask(), QStringLiteral("255.0.255.0"));
    QCOMPARE(b.card->netmask()->error(), QStringLiteral("Netmask must be contiguous"));
}

void NetworkSetupTest::typingFilters_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("host drops underscore") << 0 << "a_b c" << "abc";
    QTest::newRow("host keeps dot and hyphen") << 0 << "a.b-c" << "a.b-c";
    // The letter and the comma are dropped one by one, which leaves "10.0.01". The filter looks at
    // characters and not at the shape of the address, so a text that validation would refuse can
    // still be typed.
    QTest::newRow("ip digits and dots only") << 1 << "10.a0.0,1" << "10.0.01";
}

void NetworkSetupTest::typingFilters()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Bench b;
    QVERIFY(b.start());
    // The address fields are disabled while DHCP is on and would not take the keys.
    b.card->setDhcp(false);
    NetworkField* f = field == 0 ? b.card->hostname() : b.card->ip();
    b.type(f, typed);
    QCOMPARE(f->text(), shown);
}

// Both rows send the same six messages, the addresses included even with DHCP on. The tags differ
// in the second place alone, where the DHCP state travels as T or F; the last one, i, is the
// integer of the apply message.
void NetworkSetupTest::applySendsTheBundleInOrder_data()
{
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("bar");
    QTest::newRow("DHCP") << true << "s,T,s,s,s,i" << "Applied network settings (DHCP) - sent 6/6 OSC";
    QTest::newRow("static") << false << "s,F,s,s,s,i" << "Applied static network settings - sent 6/6 OSC";
}

void NetworkSetupTest::applySendsTheBundleInOrder()
{
    QFETCH(bool, dhcp);
    QFETCH(QString, tags);
    QFETCH(QString, bar);
    Bench b;
    QVERIFY(b.start());
    b.card->setDhcp(dhcp);
    b.type(b.card->hostname(), QStringLiteral("stage-left"));
    // Set directly because the typing filter would drop the blanks and, in the DHCP row, the field
    // is disabled. The blanks must be gone from what is sent and from what the registry keeps.
    b.card->ip()->setText(QStringLiteral(" 10.0.0.5 "));
    QCOMPARE(b.card->apply(), 6);
    // Has to come before the log is read, since the messages are still on their way when apply()
    // returns.
    QVERIFY(b.waitForApply());
    QCOMPARE(b.settings->log(), (QStringList{"/network/hostname", "/network/dhcp", "/network/ip", "/network/netmask",
                                           "/network/router", "/network/apply"}));
    QStringList seen;
    // The simulator's list may also hold other traffic, so it is cut down to the card's own
    // addresses before the tags are compared.
    for (const auto& m : b.device.sim.received())
        if (m.address.startsWith(QLatin1String("/network/")))
            seen << m.typeTags;
    QCOMPARE(seen.join(u','), tags);
    QCOMPARE(b.settings->applied()->value(QStringLiteral("hostname")).toString(), QStringLiteral("stage-left"));
    QCOMPARE(b.settings->applied()->value(QStringLiteral("ip")).toString(), QStringLiteral("10.0.0.5"));
    QCOMPARE(b.barText(), bar);
    QCOMPARE(b.bar()->tone(), AppAlertTone::success);
    // Exactly one start with the card's own duration. The manual timer lets the test check this
    // without waiting for the bar to close.
    QCOMPARE(b.bars->starts, QList<int>{NetworkSetupSection::kBarMs});
    // Every accepted message was echoed, the apply included.
    QCOMPARE(OscRegistry::instance().allParams().find(NetworkSetupSection::kApply)->value(), OscArgs{1});
    QCOMPARE(OscRegistry::instance().allParams().find(NetworkSetupSection::kIp)->value(),
             OscArgs{QStringLiteral("10.0.0.5")});
}

// A refused form leaves its message at the field and shows no bar. DHCP has to be off, or the
// three-part router address would not be checked.
void NetworkSetupTest::invalidFormSendsNothing()
{
    Bench b;
    QVERIFY(b.start());
    b.card->setDhcp(false);
    b.card->router()->setText(QStringLiteral("192.168.2"));
    QCOMPARE(b.card->apply(), 0);
    QCOMPARE(b.card->router()->error(), QStringLiteral("Enter a valid IPv4 address"));
    QCOMPARE(b.barText(), QString());
    // A query would show if anything had gone out before it.
    b.device.sim.clearReceived();
    QVERIFY(b.device.network.sendOscMessage(QStringLiteral("/device/led_brightness")));
    // Silence can't be waited for, so the test waits for the later query to arrive; a network
    // message sent earlier would be in by then.
    QVERIFY(QTest::qWaitFor([&] { return !b.device.sim.receivedOn(QStringLiteral("/device/led_brightness")).isEmpty(); }));
    // The filter keeps the check to the card's addresses, whatever the log holds for the query.
    QVERIFY(b.settings->log().filter(QStringLiteral("/network/")).isEmpty());
}

// apply() returns 0 here as it does for an invalid form; the error bar is what tells the two
// apart.
void NetworkSetupTest::notConnectedSendsNothing()
{
    Bench b;
    QVERIFY(b.start(false));
    QCOMPARE(b.card->apply(), 0);
    QCOMPARE(b.barText(), NetworkSetupSection::kNotConnected);
    QCOMPARE(b.bar()->tone(), AppAlertTone::error);
    QCOMPARE(b.bars->starts, QList<int>{NetworkSetupSection::kBarMs});
    // The address may be registered without a value or not be there at all. Either way no echo was
    // stored for a message that didn't go out.
    const OscParam* applied = OscRegistry::instance().allParams().find(NetworkSetupSection::kApply);
    QVERIFY(!applied || applied->value().isEmpty());
}

// A row that is ignored must leave the starting state, DHCP on and 192.168.2.75. Integers count as
// on when they are not 0, so 5 ticks the box, but the string "F" is no boolean and changes
// nothing.
void NetworkSetupTest::deviceValues_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("ip");
    QTest::newRow("dhcp int 0 clears") << "/network/dhcp" << QVariantList{0} << false << "192.168.2.75";
    QTest::newRow("dhcp int 5 ticks") << "/network/dhcp" << QVariantList{5} << true << "192.168.2.75";
    QTest::newRow("dhcp F clears") << "/network/dhcp" << QVariantList{false} << false << "192.168.2.75";
    QTest::newRow("dhcp string ignored") << "/network/dhcp" << QVariantList{"F"} << true << "192.168.2.75";
    QTest::newRow("ip trimmed") << "/network/ip" << QVariantList{"  10.1.2.3 "} << true << "10.1.2.3";
    QTest::newRow("ip int ignored") << "/network/ip" << QVariantList{10} << true << "192.168.2.75";
}

void NetworkSetupTest::deviceValues()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, args);
    QFETCH(bool, dhcp);
    QFETCH(QString, ip);
    Bench b;
    QVERIFY(b.start());
    // Arrival in the registry is not enough, as a shown card takes values over on the next frame.
    // Checking before that frame would read the old ones.
    QVERIFY(test::pushAndWait(b.device.sim, address, args) && test::waitForFrame(&b.device.root));
    QCOMPARE(b.card->dhcp(), dhcp);
    QCOMPARE(b.card->dhcpBox()->value(), dhcp);
    // The address fields can be edited exactly when DHCP is off, also when the device and not the
    // user switched it.
    QCOMPARE(b.card->ip()->editor()->isEnabled(), !dhcp);
    QCOMPARE(b.card->ip()->text(), ip);
}

// The values are dispatched before start() creates the card, and no device is connected, so they
// can come from nowhere but the registry. The blanks around "booth" are trimmed on this path too.
void NetworkSetupTest::showsWhatTheRegistryHeld()
{
    auto& r = OscRegistry::instance();
    r.registerAddress(NetworkSetupSection::kHostname);
    r.dispatch(NetworkSetupSection::kHostname, {QStringLiteral(" booth ")});
    r.registerAddress(NetworkSetupSection::kDhcp);
    r.dispatch(NetworkSetupSection::kDhcp, {false});
    Bench b;
    QVERIFY(b.start(false));
    QCOMPARE(b.card->hostname()->text(), QStringLiteral("booth"));
    QVERIFY(!b.card->dhcp());
}

// The device may report DHCP as a boolean or as an integer; both must tick the box again.
void NetworkSetupTest::deviceValueAfterAHandTick_data()
{
    QTest::addColumn<QVariantList>("args");
    QTest::newRow("T") << QVariantList{true};
    QTest::newRow("int 1") << QVariantList{1};
}

// The box the user unticked shows the device's DHCP on, and Apply sends
// what the box shows.
void NetworkSetupTest::deviceValueAfterAHandTick()
{
    QFETCH(QVariantList, args);
    Bench b;
    QVERIFY(b.start());
    OscCheckbox* box = b.card->dhcpBox();
    test::tap(box, QRectF(box->rect()).center());
    QVERIFY(!b.card->dhcp());
    QVERIFY(!box->value());
    // The value has to win over the earlier click, in the box as well as in the card's own state
    // and the locked fields.
    QVERIFY(test::pushAndWait(b.device.sim, NetworkSetupSection::kDhcp, args) && test::waitForFrame(&b.device.root));
    QVERIFY(b.card->dhcp());
    QVERIFY(box->value());
    QVERIFY(!b.card->ip()->editor()->isEnabled());
    QCOMPARE(b.card->apply(), 6);
    QVERIFY(b.waitForApply());
    QStringList tags;
    for (const auto& m : b.device.sim.received())
        if (m.address == NetworkSetupSection::kDhcp)
            tags << m.typeTags;
    // One entry shows two things: the click on the box sent nothing by itself, and Apply sends a
    // boolean even in the row where the device had reported the integer 1.
    QCOMPARE(tags, QStringList{"T"});
}

// The class is declared in this source file, so moc's output for it is included right below;
// without it the Q_OBJECT parts would not link.
QTEST_MAIN(NetworkSetupTest)
#include "tst_network_setup.moc"
