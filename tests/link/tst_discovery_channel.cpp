// The discovery plugin's channel from both ends: the host's handler over a
// scripted DNS-SD back end, and the application's browser that reads it.
#include "app/link/discovery_browser.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "plugins/discovery/discovery_plugin.h"

#include <QCborArray>
#include <QCborMap>
#include <QSignalSpy>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <map>

using namespace velto;

namespace {

// A back end whose services the test sets.
class ScriptedBackend : public plugins::dnssd::Backend {
public:
    // Held jointly by the test and the back end. The back end itself is moved into the host's
    // handler, so this is the test's only way to see its browses and steer it.
    struct Shared {
        // The report callback of each running browse, under the id startBrowse gave it. Calling
        // one plays the part of the network changing.
        std::map<uint64_t, Changed> browses;
        std::vector<std::string> types;
        // While set, startBrowse returns 0, the value that stands for no browse.
        bool refuse = false;
    };
    explicit ScriptedBackend(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }
    uint64_t startBrowse(const std::string& type, Changed changed) override
    {
        // Noted before the refusal check, so a refused browse leaves its type here as well.
        m_shared->types.push_back(type);
        if (m_shared->refuse)
            return 0;
        const uint64_t id = m_next++;
        m_shared->browses.emplace(id, std::move(changed));
        return id;
    }
    // Erasing an id that is not in the map does nothing, so a second stop is harmless here.
    void stopBrowse(uint64_t id) override { m_shared->browses.erase(id); }

private:
    std::shared_ptr<Shared> m_shared;
    // Starts above 0 so that no running browse gets the refusal value. The first two browses of a
    // back end get 7 and 8.
    uint64_t m_next = 7;
};

// Both ends of the channel on one messenger: the handler on the Host side owns the scripted back
// end, the browser on the App side is what the tests call. Members go in reverse order, so the
// browser is destroyed before the messenger it talks through.
struct Ends {
    Ends()
    {
        plugins::installDiscoveryHandler(engine::MethodChannel(&messenger, plugins::kDiscoveryChannel, engine::Messenger::Side::Host),
                                         std::make_unique<ScriptedBackend>(shared));
        browser = std::make_unique<ChannelServiceBrowser>(
            engine::MethodChannel(&messenger, kDiscoveryChannel, engine::Messenger::Side::App));
    }
    void report(uint64_t id, const std::vector<plugins::dnssd::Service>& services)
    {
        // Runs the host's callback directly. The id must belong to a running browse, since at()
        // throws for one that was stopped or never started.
        shared->browses.at(id)(services);
    }
    engine::Messenger messenger;
    std::shared_ptr<ScriptedBackend::Shared> shared = std::make_shared<ScriptedBackend::Shared>();
    std::unique_ptr<ChannelServiceBrowser> browser;
};

// A service as the back end would report it. An empty port and an empty address list make one that
// is announced but not resolved yet.
plugins::dnssd::Service hostService(const std::string& name, std::optional<uint16_t> port,
                                    std::vector<plugins::dnssd::Address> addresses)
{
    return plugins::dnssd::Service{name, name + ".local", port, std::move(addresses)};
}

} // namespace

class DiscoveryChannelTest : public QObject {
    Q_OBJECT
private slots:
    void bothSidesNameTheSameChannel();
    void servicesTravelToTheApplication();
    void stoppedBrowseHearsNothingMore();
    void refusedBrowseGivesNoHandle();
    void malformedReportsAreRefused_data();
    void malformedReportsAreRefused();
    void reportsAreCapped();
};

void DiscoveryChannelTest::bothSidesNameTheSameChannel()
{
    QCOMPARE(kDiscoveryChannel, plugins::kDiscoveryChannel);
}

void DiscoveryChannelTest::servicesTravelToTheApplication()
{
    Ends ends;
    const auto handle = QCoro::waitFor(ends.browser->startBrowse(QStringLiteral("_velto._udp")));
    QVERIFY(handle);
    QCOMPARE(ends.shared->types, std::vector<std::string>{"_velto._udp"});
    // The handle exists before the first report, and until then its list is empty rather than an
    // error.
    QVERIFY(ends.browser->services(*handle).isEmpty());

    // The spy must be in place before the report, or the signal could be missed. The wait below
    // also needs the signal to come later, from the event loop, and not from inside report().
    QSignalSpy changed(ends.browser.get(), &ServiceBrowser::servicesChanged);
    // The application's handle is used as the back end's id here, which works because the channel
    // passes the number through unchanged, 7 in this test.
    ends.report(uint64_t(*handle), {hostService("one", 9000, {{true, "fe80::1%eth0"}, {false, "192.168.1.20"}}),
                                    hostService("two", std::nullopt, {})});
    QVERIFY(changed.wait(2000));
    QCOMPARE(changed.first().first().toLongLong(), *handle);
    // Order, the "%eth0" zone of the IPv6 address, the missing port and the empty address list
    // must all survive the trip.
    const QList<DiscoveredService> expected{
        DiscoveredService{QStringLiteral("one"), QStringLiteral("one.local"), 9000,
                          {DiscoveredAddress{true, QStringLiteral("fe80::1%eth0")}, DiscoveredAddress{false, QStringLiteral("192.168.1.20")}}},
        DiscoveredService{QStringLiteral("two"), QStringLiteral("two.local"), std::nullopt, {}}};
    QCOMPARE(ends.browser->services(*handle), expected);
}

void DiscoveryChannelTest::stoppedBrowseHearsNothingMore()
{
    Ends ends;
    const auto handle = QCoro::waitFor(ends.browser->startBrowse(QStringLiteral("_velto._udp")));
    QVERIFY(handle);
    // A copy, taken while the browse still runs: stopBrowse erases the map's own callback, and
    // this one is needed afterwards to send the late report.
    auto report = ends.shared->browses.at(uint64_t(*handle));
    QCoro::waitFor(ends.browser->stopBrowse(*handle));
    QVERIFY(ends.shared->browses.empty());

    const auto running = QCoro::waitFor(ends.browser->startBrowse(QStringLiteral("_velto._udp")));
    QVERIFY(running);

    // A report already on its way when the stop went out, and one on a
    // browse still running behind it: the channel keeps their order, so
    // the late one has been delivered once the other is in.
    QSignalSpy changed(ends.browser.get(), &ServiceBrowser::servicesChanged);
    report({hostService("late", 9000, {{false, "10.0.0.1"}})});
    ends.report(uint64_t(*running), {hostService("live", 9001, {{false, "10.0.0.2"}})});
    QVERIFY(changed.wait(2000));
    // A late report that got through would have made this 2, with the stopped handle first.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toLongLong(), *running);
    QVERIFY(ends.browser->services(*handle).isEmpty());
}

void DiscoveryChannelTest::refusedBrowseGivesNoHandle()
{
    Ends ends;
    // The back end answers 0, which has to reach the application as an empty handle and not as
    // handle 0.
    ends.shared->refuse = true;
    QVERIFY(!QCoro::waitFor(ends.browser->startBrowse(QStringLiteral("_velto._udp"))));

    // And with nothing on the host's side at all.
    engine::Messenger alone;
    // No handler is installed on this messenger, so the call has to finish without a handle
    // instead of waiting for an answer.
    ChannelServiceBrowser browser(engine::MethodChannel(&alone, kDiscoveryChannel, engine::Messenger::Side::App));
    QVERIFY(!QCoro::waitFor(browser.startBrowse(QStringLiteral("_velto._udp"))));
}

// Each row breaks the outer shape of a report. Without a numeric handle and a list of services the
// whole report is refused, whereas a bad entry inside the list costs only itself, as
// reportsAreCapped shows.
void DiscoveryChannelTest::malformedReportsAreRefused_data()
{
    QTest::addColumn<QCborValue>("arguments");
    QTest::newRow("not a map") << QCborValue(QStringLiteral("services"));
    QTest::newRow("no handle") << QCborValue(QCborMap{{QStringLiteral("services"), QCborArray{}}});
    QTest::newRow("handle as text") << QCborValue(QCborMap{{QStringLiteral("handle"), QStringLiteral("1")}, {QStringLiteral("services"), QCborArray{}}});
    QTest::newRow("services not a list") << QCborValue(QCborMap{{QStringLiteral("handle"), 1}, {QStringLiteral("services"), 3}});
}

void DiscoveryChannelTest::malformedReportsAreRefused()
{
    QFETCH(QCborValue, arguments);
    QVERIFY(!decodeServicesEvent(arguments));
}

void DiscoveryChannelTest::reportsAreCapped()
{
    // Entries that cannot be right are left out, and the lists have a ceiling.
    QCborArray services;
    services.append(QCborMap{{QStringLiteral("name"), 5}, {QStringLiteral("port"), 9000}});  // name not text
    // Left out for its 300-character name, though its port is fine.
    services.append(QCborMap{{QStringLiteral("name"), QString(300, QLatin1Char('x'))}, {QStringLiteral("port"), 9000}});
    // A port over 65535 does not cost the entry its place. It stays in the list with no port,
    // which makes it the first one kept.
    services.append(QCborMap{{QStringLiteral("name"), QStringLiteral("bad port")}, {QStringLiteral("port"), 70000}});
    QCborArray addresses;
    // 40 well-formed addresses for one service, of which 16 may stay.
    for (int i = 0; i < 40; ++i)
        addresses.append(QCborMap{{QStringLiteral("family"), 4}, {QStringLiteral("address"), QStringLiteral("10.0.0.%1").arg(i)}});
    addresses.append(QCborMap{{QStringLiteral("family"), 5}, {QStringLiteral("address"), QStringLiteral("x")}});
    services.append(QCborMap{{QStringLiteral("name"), QStringLiteral("many")}, {QStringLiteral("port"), 9000}, {QStringLiteral("addresses"), addresses}});
    // With "bad port" and "many" this makes 202 acceptable entries against a ceiling of 64, so 62
    // of these 200 get in.
    for (int i = 0; i < 200; ++i)
        services.append(QCborMap{{QStringLiteral("name"), QStringLiteral("s%1").arg(i)}, {QStringLiteral("port"), 9000}});

    const auto event = decodeServicesEvent(QCborMap{{QStringLiteral("handle"), 3}, {QStringLiteral("services"), services}});
    QVERIFY(event);
    QCOMPARE(event->handle, 3);
    QCOMPARE(event->services.size(), 64);
    QCOMPARE(event->services.at(0).instanceName, QStringLiteral("bad port"));
    // The out-of-range 70000 comes out as no port at all, neither cut down to 16 bits nor replaced
    // by a default.
    QVERIFY(!event->services.at(0).port);
    QCOMPARE(event->services.at(1).addresses.size(), 16);
}

// No GUI is needed, but the application object is, since the waits above run its event loop.
QTEST_GUILESS_MAIN(DiscoveryChannelTest)
#include "tst_discovery_channel.moc"
