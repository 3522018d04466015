// Device discovery against a hand-set browser and simulated devices on
// 127.0.0.1: what it makes of the services, whom it connects to and when,
// the recent endpoints, the time-out, the retry loop and demo mode. Time
// moves only through a manual clock shared with the link.
#include "app/link/discovery.h"
#include "app/link/discovery_defaults.h"
#include "app/link/discovery_recents.h"
#include "app/link/discovery_stand_ins.h"
#include "app/link/network.h"
#include "tests/support/device_sim.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace velto;
using namespace std::chrono_literals;

// QTest data columns hold their values by meta-type, so the table types used below are declared
// here. The macro has to stand outside any namespace, which is why it comes before the anonymous
// one.
Q_DECLARE_METATYPE(velto::ReconnectState)
Q_DECLARE_METATYPE(velto::ReconnectDecision::Kind)
Q_DECLARE_METATYPE(std::optional<velto::ConnectCandidate>)
Q_DECLARE_METATYPE(QList<velto::DiscoveredService>)
Q_DECLARE_METATYPE(QList<velto::NetworkAddress>)

namespace {

// A port of nullopt stands for a service that has been seen but not resolved. With no addresses
// given, only the host name is left to connect by.
DiscoveredService service(const QString& name, const QString& hostName, std::optional<int> port,
                          const QList<DiscoveredAddress>& addresses = {})
{
    return DiscoveredService{name, hostName, port, addresses};
}

// The first field is the IPv6 flag: false here, true in v6 below. The text is not checked against
// it.
DiscoveredAddress v4(const QString& text) { return {false, text}; }
DiscoveredAddress v6(const QString& text) { return {true, text}; }

NetworkAddress device(const QString& host, int port, const QString& label = {})
{
    return NetworkAddress{host, port, label};
}

// Host lookups that never find anything, and remember what was asked.
class RecordingResolver : public HostResolver {
public:
    // The empty answer comes from a zero timer, so the caller has its lookup id, counted from 1,
    // before done runs. It needs a turn of the event loop to arrive.
    int lookup(const QString& host, QAbstractSocket::NetworkLayerProtocol, Done done) override
    {
        hosts.append(host);
        QTimer::singleShot(0, [done] { done({}); });
        return ++m_next;
    }
    // The timer is not cancelled, so done still runs for an aborted lookup.
    void abort(int) override {}
    // Stays empty as long as the link has looked up no host name, which is how the tests see that
    // the default host was not tried.
    QStringList hosts;

private:
    int m_next = 0;
};

// The link and discovery on one manual clock, with a stand-in browser.
struct Rig {
    // Services passed as present are in the browser before discovery exists, so they count from
    // its first decision. The stored recents must be set before a Rig is built if that decision is
    // to see them.
    explicit Rig(bool tryDefaultHost = true, const QList<DiscoveredService>& present = {})
    {
        NetworkServices services;
        services.clock = clock;
        services.resolver = resolver;
        network = std::make_unique<Network>(services);
        auto b = std::make_unique<StandInServiceBrowser>();
        // The bare pointer is taken before the browser is moved into the options. It stays usable
        // for the tests only while discovery lives.
        browser = b.get();
        browser->setServices(present);
        VeltoDiscovery::Options options;
        options.browser = std::move(b);
        options.clock = clock;
        options.tryDefaultHost = tryDefaultHost;
        discovery = std::make_unique<VeltoDiscovery>(network.get(), std::move(options));
        // One turn of the event loop lets work queued during construction run. The manual clock
        // has not moved, so no retry tick or time-out has passed yet.
        QCoreApplication::processEvents();
    }
    // Discovery was given a bare pointer to the network, so it has to go first. Written out, that
    // order does not hang on how the members are declared.
    ~Rig()
    {
        discovery.reset();
        network.reset();
    }

    // Moves both clocks on in steps, letting datagrams and tasks run.
    void advance(std::chrono::milliseconds by, std::chrono::milliseconds step = 100ms)
    {
        // The last step is cut so that the clock moves by exactly the asked time: 250 ms in steps
        // of 100 gives 100, 100 and 50. Events run after each step, so what falls due in one is
        // handled before the next.
        for (auto done = 0ms; done < by; done += step) {
            clock->advance(std::min(step, by - done));
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<DiscoveryManualClock> clock = std::make_shared<DiscoveryManualClock>();
    std::shared_ptr<RecordingResolver> resolver = std::make_shared<RecordingResolver>();
    std::unique_ptr<Network> network;
    StandInServiceBrowser* browser = nullptr;
    std::unique_ptr<VeltoDiscovery> discovery;
};

// A simulated device on a real loopback socket. With answer false it still receives /sync but
// sends no acknowledgement, so an attempt on it starts and then waits.
struct Sim {
    explicit Sim(bool answer = true)
    {
        sim.setAnswerAck(answer);
        sim.start();
    }
    int port() const { return sim.port(); }
    // Tells that the link tried this device, whether or not it answered. It stays true until
    // clearReceived(), which a test calls before looking for a second attempt.
    bool gotSync() const { return !sim.receivedOn(QStringLiteral("/sync")).isEmpty(); }
    DiscoveredService announced(const QString& name) const
    {
        return service(name, name + QStringLiteral(".local."), port(), {v4(QStringLiteral("127.0.0.1"))});
    }
    sim::DeviceSim sim;
};

// Writes the list as given, past recent_endpoints::save(), so a test can store any text in any
// order without the move to the front or the cap of five. sync() puts it on disk for the next
// reader.
void setStoredRecents(const QStringList& list)
{
    QSettings s(kSettingsOrganisation, kSettingsApplication);
    s.setValue(kRecentEndpointsKey, list);
    s.sync();
}

} // namespace

// Two kinds of time run here. Time-outs, ticks and delays move only with Rig::advance(), while the
// QTRY macros wait in real time for datagrams and leave the manual clock where it is.
class DiscoveryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void decisionOrder_data();
    void decisionOrder();
    void devicesFromServicesTable_data();
    void devicesFromServicesTable();
    void recentsMoveToFrontAndCapAtFive();
    void recentsLiveInDocumentedFile();
    void saveKeepsWhatAnotherHolderWrote();
    void recentsAreReadFromTheStoreWhenDeciding();

    void onlyDeviceConnectsAndIsSavedWithoutPort();
    void recentEndpointWinsAmongTwoDevices();
    void twoUnknownDevicesNeedThePicker();
    void mostRecentEndpointTriedWhenNothingFound();
    void defaultHostOnlyAfterTimeOut();
    void offlineSwitchSkipsBrowserAndDefaultHost();
    void browseRestartsEveryOtherTickWithNothingInSight();
    void noAckWithinFourSecondsSavesNothing();
    void userConnectionMeanwhileIsNotAdopted_data();
    void userConnectionMeanwhileIsNotAdopted();
    void demoModeStopsEverything();
    void dropStartsTheSearchAgain();

private:
    // Lives as long as the test object, so the settings file outlasts the single tests; init() is
    // what empties the list between them.
    QTemporaryDir m_config;
};

void DiscoveryTest::initTestCase()
{
    // QSettings fixes its folders at first use, so this comes before any.
    QVERIFY(m_config.isValid());
    // Sends the user's settings into the temporary folder, so the tests neither read nor overwrite
    // the recent endpoints of whoever runs them.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
}

void DiscoveryTest::init()
{
    // Runs before each test and each data row. An endpoint saved by an earlier one would otherwise
    // be tried when the next Rig finds no device.
    setStoredRecents({});
}

// The fields of ReconnectState are given by position: connected, attempt running, demo mode,
// devices found, recents with the newest first, and last whether the user's connection holds,
// which most rows leave at its default.
void DiscoveryTest::decisionOrder_data()
{
    using Kind = ReconnectDecision::Kind;
    QTest::addColumn<ReconnectState>("state");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<std::optional<ConnectCandidate>>("first");

    const auto a = device(QStringLiteral("10.0.0.1"), 9000, QStringLiteral("a.local"));
    const auto b = device(QStringLiteral("10.0.0.2"), 9010, QStringLiteral("b.local"));
    const auto bare = device(QStringLiteral("10.0.0.3"), 9000);
    const QStringList none;

    // This row and the next three list a lone device, which would be a target by itself. The flag
    // set in each is therefore the one reason for "nothing".
    QTest::newRow("connected: nothing") << ReconnectState{true, false, false, {a}, none} << Kind::nothing << std::optional<ConnectCandidate>();
    QTest::newRow("attempt running: nothing") << ReconnectState{false, true, false, {a}, none} << Kind::nothing << std::optional<ConnectCandidate>();
    QTest::newRow("demo mode: nothing") << ReconnectState{false, false, true, {a}, none} << Kind::nothing << std::optional<ConnectCandidate>();
    QTest::newRow("the user's connection holds: nothing")
        << ReconnectState{false, false, false, {a}, {QStringLiteral("10.0.0.1")}, true} << Kind::nothing << std::optional<ConnectCandidate>();
    QTest::newRow("recent matches the second of two")
        << ReconnectState{false, false, false, {a, b}, {QStringLiteral("10.0.0.2:9010")}}
        << Kind::target << std::optional(ConnectCandidate{b.host, b.port, b.label});
    QTest::newRow("more recent match wins over list order")
        << ReconnectState{false, false, false, {a, b}, {QStringLiteral("10.0.0.2:9010"), QStringLiteral("10.0.0.1")}}
        << Kind::target << std::optional(ConnectCandidate{b.host, b.port, b.label});
    // A recent without a port means 9000, and b runs on 9010. The host alone is no match, and with
    // two devices left the choice goes to the picker.
    QTest::newRow("recent on another port does not match")
        << ReconnectState{false, false, false, {a, b}, {QStringLiteral("10.0.0.2")}} << Kind::picker << std::optional<ConnectCandidate>();
    // The recent endpoint is not among the devices found. That does not hold back a lone device.
    QTest::newRow("the only device")
        << ReconnectState{false, false, false, {a}, {QStringLiteral("192.168.1.9")}}
        << Kind::target << std::optional(ConnectCandidate{a.host, a.port, a.label});
    QTest::newRow("the only device without a label goes by its host")
        << ReconnectState{false, false, false, {bare}, none} << Kind::target << std::optional(ConnectCandidate{bare.host, 9000, bare.host});
    QTest::newRow("two devices, none known: picker")
        << ReconnectState{false, false, false, {a, b}, {QStringLiteral("192.168.1.9")}} << Kind::picker << std::optional<ConnectCandidate>();
    // The brackets belong to the stored text, not to the host: "[fe80::1]:9010" becomes host
    // fe80::1 and port 9010. With no device to name it, the label is the host.
    QTest::newRow("nothing found: most recent endpoint")
        << ReconnectState{false, false, false, {}, {QStringLiteral("[fe80::1]:9010"), QStringLiteral("10.0.0.1")}}
        << Kind::fallback << std::optional(ConnectCandidate{QStringLiteral("fe80::1"), 9010, QStringLiteral("fe80::1")});
    // 99999 is above the highest port, 65535. The valid second entry does not step in: the
    // fallback looks at the newest recent and no further.
    QTest::newRow("nothing found, most recent does not parse")
        << ReconnectState{false, false, false, {}, {QStringLiteral("host:99999"), QStringLiteral("10.0.0.1")}}
        << Kind::fallback << std::optional<ConnectCandidate>();
    QTest::newRow("nothing found, no recents: only the default host later")
        << ReconnectState{false, false, false, {}, none} << Kind::fallback << std::optional<ConnectCandidate>();
}

void DiscoveryTest::decisionOrder()
{
    QFETCH(ReconnectState, state);
    QFETCH(ReconnectDecision::Kind, kind);
    QFETCH(std::optional<ConnectCandidate>, first);
    const ReconnectDecision d = decideReconnect(state);
    QCOMPARE(d.kind, kind);
    // Presence is compared first, and a mismatch leaves the test, so d.first is not read below
    // when it is empty.
    QCOMPARE(d.first.has_value(), first.has_value());
    if (first) {
        QCOMPARE(d.first->host, first->host);
        QCOMPARE(d.first->port, first->port);
        QCOMPARE(d.first->label, first->label);
    }
}

void DiscoveryTest::devicesFromServicesTable_data()
{
    QTest::addColumn<QList<DiscoveredService>>("services");
    QTest::addColumn<QList<NetworkAddress>>("devices");

    // The address family counts before the order: the IPv6 address comes first in the service, yet
    // the IPv4 one is taken. The label loses the trailing dot of the host name.
    QTest::newRow("IPv4 preferred over an earlier IPv6")
        << QList{service(QStringLiteral("VELTO"), QStringLiteral("velto-a.local."), 9000, {v6(QStringLiteral("fe80::2")), v4(QStringLiteral("192.168.1.20"))})}
        << QList{device(QStringLiteral("192.168.1.20"), 9000, QStringLiteral("velto-a.local"))};
    QTest::newRow("IPv6 only: the first address")
        << QList{service(QStringLiteral("VELTO"), QStringLiteral("velto-a.local"), 9000, {v6(QStringLiteral("fe80::2")), v6(QStringLiteral("fe80::3"))})}
        << QList{device(QStringLiteral("fe80::2"), 9000, QStringLiteral("velto-a.local"))};
    QTest::newRow("unresolved is skipped")
        << QList{service(QStringLiteral("VELTO"), QStringLiteral("velto-a.local"), std::nullopt, {v4(QStringLiteral("192.168.1.20"))})}
        << QList<NetworkAddress>{};
    // The host name then serves twice, as the host to connect to and as the label.
    QTest::newRow("no addresses: host name without its trailing dot")
        << QList{service(QStringLiteral("VELTO"), QStringLiteral("velto-a.local."), 9010)}
        << QList{device(QStringLiteral("velto-a.local"), 9010, QStringLiteral("velto-a.local"))};
    // The trailing dot is dropped from an instance name as well, so "Stage left." is shown as
    // "Stage left".
    QTest::newRow("no host name: label is the instance name")
        << QList{service(QStringLiteral("Stage left."), QString(), 9000, {v4(QStringLiteral("10.0.0.5"))})}
        << QList{device(QStringLiteral("10.0.0.5"), 9000, QStringLiteral("Stage left"))};
    QTest::newRow("no address and no host name is skipped")
        << QList{service(QStringLiteral("VELTO"), QString(), 9000)} << QList<NetworkAddress>{};
    // Address and port together make a device. "two" repeats the pair of "one" and goes; "three"
    // has the same address on 9001 and stays.
    QTest::newRow("same address and port: the first one")
        << QList{service(QStringLiteral("one"), QStringLiteral("one.local"), 9000, {v4(QStringLiteral("10.0.0.5"))}),
                 service(QStringLiteral("two"), QStringLiteral("two.local"), 9000, {v4(QStringLiteral("10.0.0.5"))}),
                 service(QStringLiteral("three"), QStringLiteral("three.local"), 9001, {v4(QStringLiteral("10.0.0.5"))})}
        << QList{device(QStringLiteral("10.0.0.5"), 9000, QStringLiteral("one.local")),
                 device(QStringLiteral("10.0.0.5"), 9001, QStringLiteral("three.local"))};
}

void DiscoveryTest::devicesFromServicesTable()
{
    QFETCH(QList<DiscoveredService>, services);
    QFETCH(QList<NetworkAddress>, devices);
    // The lists are compared in order, so the devices must also come out in the order of their
    // services.
    QCOMPARE(devicesFromServices(services), devices);
}

void DiscoveryTest::recentsMoveToFrontAndCapAtFive()
{
    QStringList list;
    for (int i = 1; i <= 6; ++i)
        list = withRecent(list, QStringLiteral("10.0.0.%1").arg(i));
    QCOMPARE(list, (QStringList{"10.0.0.6", "10.0.0.5", "10.0.0.4", "10.0.0.3", "10.0.0.2"}));
    list = withRecent(list, QStringLiteral("10.0.0.4"));
    QCOMPARE(list, (QStringList{"10.0.0.4", "10.0.0.6", "10.0.0.5", "10.0.0.3", "10.0.0.2"}));
    // A hand-edited list longer than five comes back to five.
    QCOMPARE(withRecent(QStringList{"a", "b", "c", "d", "e", "f", "g"}, QStringLiteral("h")).size(), 5);
}

void DiscoveryTest::recentsLiveInDocumentedFile()
{
    // One endpoint of each written form: IPv6 on another port is stored as "[fe80::1]:9010", IPv4
    // on 9000 as the bare address. The later save comes first in the list.
    recent_endpoints::save(QStringLiteral("fe80::1"), 9010);
    recent_endpoints::save(QStringLiteral("192.168.1.20"), 9000);
    // The path is spelled out, not built from the settings constants, so a change to the
    // organisation or application name fails here instead of silently leaving stored lists behind.
    const QString file = m_config.path() + QStringLiteral("/VELTO/VELTO Controller.conf");
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QSettings direct(file, QSettings::IniFormat);
    QCOMPARE(direct.value(kRecentEndpointsKey).toStringList(), (QStringList{"192.168.1.20", "[fe80::1]:9010"}));
    QCOMPARE(recent_endpoints::load(), (QStringList{"192.168.1.20", "[fe80::1]:9010"}));
}

void DiscoveryTest::saveKeepsWhatAnotherHolderWrote()
{
    // Discovery loads the list, then the connection field saves an endpoint;
    // discovery's next save must keep it.
    setStoredRecents({QStringLiteral("127.0.0.9:1")});
    Sim a;
    Rig rig(true, {a.announced(QStringLiteral("a"))});
    QCOMPARE(rig.discovery->recents(), QStringList{"127.0.0.9:1"});
    recent_endpoints::save(QStringLiteral("127.0.0.8"), 1);

    QTRY_VERIFY(rig.discovery->connected());
    // The link reports connected a little before the attempt is over. Waiting for both makes sure
    // the endpoint has been saved before the store is read.
    QTRY_VERIFY(!rig.discovery->attemptRunning());
    const QString saved = QStringLiteral("127.0.0.1:%1").arg(a.port());
    QCOMPARE(recent_endpoints::load(), (QStringList{saved, "127.0.0.8:1", "127.0.0.9:1"}));
    QCOMPARE(rig.discovery->recents(), recent_endpoints::load());
}

void DiscoveryTest::recentsAreReadFromTheStoreWhenDeciding()
{
    // Nothing stored at start; then another holder (the connection field)
    // saves an endpoint. The next retry tick goes there.
    Sim a;
    // The default host is off and no service is listed, so a stored endpoint is the one thing that
    // can start an attempt. Ticks come 1500 ms apart: the one at 1500 finds nothing, the one at
    // 3000 finds the endpoint saved after 2000.
    Rig rig(false);
    rig.advance(2000ms);
    QVERIFY(!a.gotSync());
    recent_endpoints::save(QStringLiteral("127.0.0.1"), a.port());
    rig.advance(1500ms);
    QTRY_VERIFY(rig.discovery->connected());
    QVERIFY(a.gotSync());
}

void DiscoveryTest::onlyDeviceConnectsAndIsSavedWithoutPort()
{
    // The format test covers the bare form; here the device runs on a free
    // port, so the saved text carries it.
    Rig rig;
    // Reconnecting is discovery's work. The link's own reconnecting is off, so the two do not
    // compete for one socket.
    QVERIFY(!rig.network->autoReconnect());
    QVERIFY(rig.browser->isBrowsing());
    QCOMPARE(rig.browser->lastServiceType(), QStringLiteral("_velto._udp"));
    Sim a;
    rig.browser->setServices({a.announced(QStringLiteral("velto-a"))});
    // Checked with no turn of the event loop in between: the browser's change starts the attempt
    // directly, without waiting for a retry tick.
    QVERIFY(rig.discovery->attemptRunning());
    QTRY_VERIFY(rig.discovery->connected());
    QTRY_VERIFY(!rig.discovery->attemptRunning());
    QVERIFY(a.gotSync());
    QCOMPARE(rig.discovery->connectedLabel(), QStringLiteral("velto-a.local"));
    QCOMPARE(recent_endpoints::load(), QStringList{QStringLiteral("127.0.0.1:%1").arg(a.port())});
    QVERIFY(!rig.discovery->needsPicker());
}

void DiscoveryTest::recentEndpointWinsAmongTwoDevices()
{
    Sim a, b;
    // The newest recent matches neither device and is passed over. The second names b, which wins
    // although a is listed first.
    setStoredRecents({QStringLiteral("127.0.0.9:1"), QStringLiteral("127.0.0.1:%1").arg(b.port())});
    Rig rig(true, {a.announced(QStringLiteral("a")), b.announced(QStringLiteral("b"))});
    QVERIFY(!rig.discovery->needsPicker());
    QTRY_VERIFY(rig.discovery->connected());
    // The label is taken once the attempt has finished, a turn after the link.
    QTRY_VERIFY(!rig.discovery->attemptRunning());
    QVERIFY(b.gotSync());
    QVERIFY(!a.gotSync());
    // Both run on 127.0.0.1: the label is the one at the connected port.
    QCOMPARE(rig.discovery->connectedLabel(), QStringLiteral("b.local"));
}

void DiscoveryTest::twoUnknownDevicesNeedThePicker()
{
    Sim a, b;
    Rig rig;
    QSignalSpy changed(rig.discovery.get(), &VeltoDiscovery::changed);
    rig.browser->setServices({a.announced(QStringLiteral("a")), b.announced(QStringLiteral("b"))});
    QVERIFY(changed.count() > 0);
    QVERIFY(rig.discovery->needsPicker());
    QCOMPARE(rig.discovery->devices().size(), 2);
    rig.advance(3000ms);
    QVERIFY(!a.gotSync() && !b.gotSync());

    // The attempt begins inside the call, before the task is awaited, so the next line already
    // sees it running. The endpoint is saved as for an attempt discovery starts itself.
    auto task = rig.discovery->connectTo(QStringLiteral("127.0.0.1"), a.port());
    QVERIFY(!rig.discovery->needsPicker());  // an attempt runs
    QVERIFY(QCoro::waitFor(std::move(task)));
    QVERIFY(rig.discovery->connected());
    QVERIFY(!rig.discovery->needsPicker());
    QCOMPARE(recent_endpoints::load(), QStringList{QStringLiteral("127.0.0.1:%1").arg(a.port())});

    // Next start: no picker, straight to the chosen one.
    Rig next;
    next.browser->setServices({a.announced(QStringLiteral("a")), b.announced(QStringLiteral("b"))});
    QVERIFY(!next.discovery->needsPicker());
    QTRY_VERIFY(next.discovery->connected());
    QCOMPARE(next.network->remotePort(), std::optional<quint16>(a.port()));
}

void DiscoveryTest::mostRecentEndpointTriedWhenNothingFound()
{
    Sim a;
    // No service is listed, so the first entry is tried and the second plays no part.
    setStoredRecents({QStringLiteral("127.0.0.1:%1").arg(a.port()), QStringLiteral("127.0.0.9:1")});
    Rig rig;
    QTRY_VERIFY(rig.discovery->connected());
    QVERIFY(a.gotSync());
    // The label is taken once the attempt's wait for the answer resumes, a
    // turn after the link reports connected.
    QTRY_COMPARE(rig.discovery->connectedLabel(), QStringLiteral("127.0.0.1"));
    QCOMPARE(rig.discovery->phase(), DiscoveryPhase::searching);
}

void DiscoveryTest::defaultHostOnlyAfterTimeOut()
{
    Rig rig;
    QSignalSpy changed(rig.discovery.get(), &VeltoDiscovery::changed);
    rig.advance(7900ms);
    QCOMPARE(rig.discovery->phase(), DiscoveryPhase::searching);
    QVERIFY(rig.resolver->hosts.isEmpty());
    // From 7900 to 8100 ms, across the time-out at 8 s. Until then the default host has not even
    // been looked up.
    rig.advance(200ms);
    QCOMPARE(rig.discovery->phase(), DiscoveryPhase::timedOut);
    QVERIFY(changed.count() > 0);
    // The next retry tick tries the default host name on 9000.
    rig.advance(1500ms);
    QTRY_VERIFY(!rig.resolver->hosts.isEmpty());
    QCOMPARE(rig.resolver->hosts.first(), kDefaultDeviceHostName);
    // The lookup finds nothing, so no connection comes of this. The link still keeps the host and
    // port it was asked for, and those are what is checked.
    QCOMPARE(rig.network->lastHost(), kDefaultDeviceHostName);
    QCOMPARE(rig.network->lastPort(), std::optional<int>(9000));

    rig.discovery->rescan();
    QCOMPARE(rig.discovery->phase(), DiscoveryPhase::searching);
}

void DiscoveryTest::offlineSwitchSkipsBrowserAndDefaultHost()
{
    // The variable is read when the default options are made, so it is set for that one call and
    // removed at once. Left set, it would reach later tests in this process.
    qputenv(kDiscoveryOfflineEnv, "1");
    VeltoDiscovery::Options options = VeltoDiscovery::defaultOptions();
    qunsetenv(kDiscoveryOfflineEnv);
    QVERIFY(!options.browser);
    QVERIFY(!options.tryDefaultHost);

    // This Rig has a browser that lists nothing and has the default host switched off. 12 s covers
    // the time-out at 8 s and the ticks after it, where the default host would otherwise be looked
    // up.
    Rig rig(false);
    rig.advance(12000ms);
    QCOMPARE(rig.discovery->phase(), DiscoveryPhase::timedOut);
    QVERIFY(rig.resolver->hosts.isEmpty());
}

void DiscoveryTest::browseRestartsEveryOtherTickWithNothingInSight()
{
    Rig rig;
    QCOMPARE(rig.browser->startCount(), 1);
    // Times since the start, each with the number of browse starts expected by then. With ticks
    // 1500 ms apart the restarts fall at 1500, 4500 and 7500, and each is checked 100 ms before
    // and after.
    const int ticksAndStarts[][2] = {{1400, 1}, {1600, 2}, {4400, 2}, {4600, 3}, {7400, 3}, {7600, 4}};
    int at = 0;
    for (const auto& [ms, starts] : ticksAndStarts) {
        // The table holds absolute times and advance() takes a difference: 1400, then 200, then
        // 2800.
        rig.advance(std::chrono::milliseconds(ms - at));
        at = ms;
        QCOMPARE(rig.browser->startCount(), starts);
    }
    QVERIFY(rig.browser->isBrowsing());

    // Ticks that see devices do not restart the browse (two unknown ones, so
    // nothing connects either).
    rig.browser->setServices({service(QStringLiteral("a"), QStringLiteral("a.local"), 1, {v4(QStringLiteral("127.0.0.1"))}),
                              service(QStringLiteral("b"), QStringLiteral("b.local"), 2, {v4(QStringLiteral("127.0.0.1"))})});
    // The next 6000 ms hold four ticks, from 9000 to 13500, so at least one restart would show if
    // listed devices did not prevent it.
    const int before = rig.browser->startCount();
    rig.advance(6000ms);
    QCOMPARE(rig.browser->startCount(), before);
}

void DiscoveryTest::noAckWithinFourSecondsSavesNothing()
{
    Sim silent(false);
    Rig rig;
    rig.browser->setServices({silent.announced(QStringLiteral("mute"))});
    // This waits in real time, so the manual clock still stands where the attempt began. The 3900
    // and 200 ms below then fall just before and just after the 4 s limit.
    QTRY_VERIFY(silent.gotSync());
    QVERIFY(rig.discovery->attemptRunning());
    rig.advance(3900ms, 50ms);
    QVERIFY(rig.discovery->attemptRunning());
    rig.advance(200ms, 50ms);
    QVERIFY(!rig.discovery->attemptRunning());
    QVERIFY(!rig.discovery->connected());
    QVERIFY(recent_endpoints::load().isEmpty());
}

void DiscoveryTest::userConnectionMeanwhileIsNotAdopted_data()
{
    QTest::addColumn<int>("answerAfterMs");  // -1: never
    // Without an answer the row also sets whether the user rescans; that row ends early in the
    // test, once the search has the link back.
    QTest::addColumn<bool>("rescan");        // the user asks for a rescan 1 s in
    QTest::newRow("typed device answers after 2 s") << 2000 << false;
    QTest::newRow("typed device never answers") << -1 << false;
    QTest::newRow("typed device never answers, rescan") << -1 << true;
}

void DiscoveryTest::userConnectionMeanwhileIsNotAdopted()
{
    QFETCH(int, answerAfterMs);
    QFETCH(bool, rescan);
    const bool answers = answerAfterMs >= 0;
    Sim silent(false);
    Rig rig;
    Sim typed;
    // The simulator's delay runs on the manual clock too, so the 2 s pass through advance() and
    // not in real time. The -1 for "never" is raised to 0 here, and setSilent() does the
    // withholding.
    typed.sim.setDelayClock(rig.clock);
    typed.sim.setDelayMs(std::max(answerAfterMs, 0));
    typed.sim.setSilent(!answers);
    rig.browser->setServices({silent.announced(QStringLiteral("mute"))});
    QTRY_VERIFY(silent.gotSync());
    QVERIFY(rig.discovery->attemptRunning());
    // Forgets the first /sync, so from here on gotSync() means that discovery has tried its device
    // again.
    silent.sim.clearReceived();

    // The user types an address while discovery waits for its device.
    const ConnectResult r = QCoro::waitFor(rig.network->connect(QStringLiteral("127.0.0.1"), typed.port()));
    // ok() says that the link was opened, not that a device answered: it holds for the silent rows
    // too. Whether there was an answer shows in isConnected() further down.
    QVERIFY(r.ok());
    QVERIFY(rig.discovery->userHolds());

    // A rescan hands the link back to the search at once.
    if (rescan) {
        rig.advance(1000ms);
        rig.discovery->rescan();
        QVERIFY(!rig.discovery->userHolds());
        QTRY_VERIFY(silent.gotSync());
        return;
    }

    // Retry ticks pass, the found device stays listed: for as long as an
    // attempt of ours waits for its answer, the link stays where the user
    // put it.
    rig.advance(3900ms);
    QCOMPARE(rig.network->remotePort(), std::optional<quint16>(typed.port()));
    QVERIFY(!silent.gotSync());
    QCOMPARE(rig.network->isConnected(), answers);
    QVERIFY(!rig.discovery->attemptRunning());

    // An answer keeps it there. Without one the retry loop goes on and
    // tries the found device again, long before the link's watchdog.
    rig.advance(5100ms);
    // Now 9000 ms after the user's connect. The hold has ended in each row; with an answer, being
    // connected is what keeps the search away, and without one the link has gone back to the
    // listed device.
    QCOMPARE(rig.network->isConnected(), answers);
    QVERIFY(!rig.discovery->userHolds());
    QCOMPARE(silent.gotSync(), !answers);
    if (answers) {
        QCOMPARE(rig.network->remotePort(), std::optional<quint16>(typed.port()));
        QVERIFY(!rig.discovery->attemptRunning());
        // Not discovery's: no label of its own, and nothing saved in its name.
        QCOMPARE(rig.discovery->connectedLabel(), QString());
        QVERIFY(recent_endpoints::load().isEmpty());
    } else {
        QCOMPARE(rig.network->remotePort(), std::optional<quint16>(silent.port()));
    }
}

void DiscoveryTest::demoModeStopsEverything()
{
    Sim a;
    Rig rig;
    rig.discovery->enterDemoMode();
    QVERIFY(rig.discovery->demoMode());
    // The browse stops a turn of the event loop later, not within enterDemoMode(), so this has to
    // wait.
    QTRY_VERIFY(!rig.browser->isBrowsing());
    rig.browser->setServices({a.announced(QStringLiteral("a"))});
    // Far past the 8 s time-out and many ticks, with a device listed. The phase below still reads
    // searching, so the time-out does not run in demo mode either.
    rig.advance(20000ms);
    QVERIFY(!a.gotSync());
    QVERIFY(rig.resolver->hosts.isEmpty());
    QCOMPARE(rig.discovery->phase(), DiscoveryPhase::searching);

    rig.discovery->exitDemoMode();
    QVERIFY(!rig.discovery->demoMode());
    // Browsing is on again as soon as the call returns. The device listed during demo mode is
    // still in the browser and is connected to without the clock moving.
    QVERIFY(rig.browser->isBrowsing());
    QTRY_VERIFY(rig.discovery->connected());
}

void DiscoveryTest::dropStartsTheSearchAgain()
{
    Sim a;
    Rig rig;
    rig.browser->setServices({a.announced(QStringLiteral("a"))});
    QTRY_VERIFY(rig.discovery->connected());
    QTRY_VERIFY(!rig.discovery->attemptRunning());
    rig.advance(9000ms);  // connected: no time-out
    QCOMPARE(rig.discovery->phase(), DiscoveryPhase::searching);

    // Set before the link is dropped, so the new attempt reaches the device but cannot succeed.
    // With the received messages cleared, gotSync() below can only come from that attempt.
    a.sim.setAnswerAck(false);
    a.sim.clearReceived();
    rig.network->disconnect();
    QVERIFY(!rig.discovery->connected());
    // The retry loop runs again: the device is still listed, so it is tried.
    QTRY_VERIFY(a.gotSync());
    // The first step ends the attempt's 4 s wait for an answer. Both together make 8100 ms since
    // the drop, just past 8 s, so the time-out counts afresh from the drop and not from the start.
    rig.advance(4100ms);
    rig.advance(4000ms);
    QCOMPARE(rig.discovery->phase(), DiscoveryPhase::timedOut);
}

// The guiless main makes a QCoreApplication: the event loop that sockets and timers need, without
// a display.
QTEST_GUILESS_MAIN(DiscoveryTest)
#include "tst_discovery.moc"
