// Discovery against a real avahi-daemon: services published with
// avahi-publish on the simulators' ports are browsed through the discovery
// plugin's Avahi back end, resolved and connected to. The daemon runs in a
// network namespace that holds only loopback, set up by
// scripts/avahi-test.sh; anywhere else this test skips.
#include "app/link/discovery.h"
#include "app/link/discovery_browser.h"
#include "app/link/discovery_defaults.h"
#include "app/link/discovery_recents.h"
#include "app/link/network.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "plugins/discovery/avahi_backend.h"
#include "plugins/discovery/discovery_plugin.h"
#include "tests/support/device_sim.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <memory>
#include <vector>

using namespace velto;

namespace {

constexpr int kFindMs = 20000;

// One `avahi-publish` for as long as it lives.
class Publication {
public:
    Publication(const QString& name, int port)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("avahi-publish"),
                        {QStringLiteral("-s"), name, kVeltoServiceType, QString::number(port)});
    }
    ~Publication()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(2000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    // The daemon has probed the name and announces it.
    bool established()
    {
        QElapsedTimer t;
        t.start();
        while (!m_output.contains("Established") && t.elapsed() < 10000) {
            if (!m_process.waitForReadyRead(200) && m_process.state() == QProcess::NotRunning)
                return false;
            m_output += m_process.readAll();
        }
        return m_output.contains("Established");
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// The whole road: plugin, channel, browser, discovery, link.
struct Stack {
    Stack()
    {
        plugins::registerDiscoveryPluginOn(&messenger);
        VeltoDiscovery::Options options;
        options.browser = std::make_unique<ChannelServiceBrowser>(
            engine::MethodChannel(&messenger, kDiscoveryChannel, engine::Messenger::Side::App));
        options.tryDefaultHost = false;
        discovery = std::make_unique<VeltoDiscovery>(&network, std::move(options));
    }
    ~Stack() { discovery.reset(); }

    engine::Messenger messenger;
    Network network;
    std::unique_ptr<VeltoDiscovery> discovery;
};

bool inNamespace()
{
    return qEnvironmentVariable("VELTO_AVAHI_NAMESPACE") == QLatin1String("1");
}

} // namespace

class DiscoveryAvahiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void publishedDeviceIsFoundAndConnected();
    void twoPublishedDevicesNeedThePicker();
    void aFloodOfServicesIsCapped();
};

void DiscoveryAvahiTest::initTestCase()
{
    if (!inNamespace())
        QSKIP("needs the avahi-daemon of scripts/avahi-test.sh");
    QVERIFY2(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"), "the script gives the test its own settings folder");
}

void DiscoveryAvahiTest::init()
{
    QSettings(kSettingsOrganisation, kSettingsApplication).remove(kRecentEndpointsKey);
}

void DiscoveryAvahiTest::publishedDeviceIsFoundAndConnected()
{
    sim::DeviceSim device;
    QVERIFY(device.start());
    Publication pub(QStringLiteral("VELTO Test"), device.port());
    QVERIFY(pub.established());

    // A fresh start, nothing typed, nothing remembered.
    Stack stack;
    QTRY_VERIFY_WITH_TIMEOUT(stack.discovery->connected(), kFindMs);
    QTRY_VERIFY(!stack.discovery->attemptRunning());
    // Coming up, the link restarts the browse; the list comes back with it.
    QTRY_COMPARE(stack.discovery->devices().size(), 1);
    const QList<NetworkAddress> devices = stack.discovery->devices();
    QCOMPARE(devices.first().host, QStringLiteral("127.0.0.1"));
    QCOMPARE(devices.first().port, int(device.port()));
    QVERIFY(!devices.first().label.endsWith(QLatin1Char('.')));
    QVERIFY(!device.receivedOn(QStringLiteral("/sync")).isEmpty());
    QCOMPARE(stack.network.remotePort(), std::optional<quint16>(device.port()));
    QCOMPARE(stack.discovery->connectedLabel(), devices.first().label);
    QCOMPARE(recent_endpoints::load(), QStringList{QStringLiteral("127.0.0.1:%1").arg(device.port())});
}

void DiscoveryAvahiTest::twoPublishedDevicesNeedThePicker()
{
    sim::DeviceSim one, two;
    QVERIFY(one.start());
    QVERIFY(two.start());
    Publication a(QStringLiteral("VELTO One"), one.port());
    Publication b(QStringLiteral("VELTO Two"), two.port());
    // Both are on the network before the program starts.
    QVERIFY(a.established());
    QVERIFY(b.established());

    Stack stack;
    QTRY_VERIFY_WITH_TIMEOUT(stack.discovery->devices().size() == 2, kFindMs);
    QVERIFY(stack.discovery->needsPicker());
    QVERIFY(one.receivedOn(QStringLiteral("/sync")).isEmpty());
    QVERIFY(two.receivedOn(QStringLiteral("/sync")).isEmpty());

    QVERIFY(QCoro::waitFor(stack.discovery->connectTo(QStringLiteral("127.0.0.1"), two.port())));
    QVERIFY(stack.discovery->connected());
    QVERIFY(!stack.discovery->needsPicker());
    QCOMPARE(recent_endpoints::load(), QStringList{QStringLiteral("127.0.0.1:%1").arg(two.port())});
}

void DiscoveryAvahiTest::aFloodOfServicesIsCapped()
{
    // Anyone on the network may announce as many services as it likes.
    constexpr int kCap = int(plugins::dnssd::AvahiBackend::kMaxServices);
    std::vector<std::unique_ptr<Publication>> flood;
    for (int i = 0; i < kCap + 6; ++i)
        flood.push_back(std::make_unique<Publication>(QStringLiteral("VELTO Flood %1").arg(i), 20000 + i));
    for (auto& pub : flood)
        QVERIFY(pub->established());

    Stack stack;
    QTRY_VERIFY_WITH_TIMEOUT(stack.discovery->devices().size() == kCap, kFindMs);
    // Every announcement is in by now; the ones past the cap stay out, and
    // none may come in within this time (the daemon gives no "all told").
    QTest::qWait(1500);
    QCOMPARE(stack.discovery->devices().size(), kCap);
}

QTEST_GUILESS_MAIN(DiscoveryAvahiTest)
#include "tst_discovery_avahi.moc"
