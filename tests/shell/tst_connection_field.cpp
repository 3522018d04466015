// The "Network address" field: what typed text means, what the drop-down
// offers, and what pressing Enter does against simulated devices on
// 127.0.0.1.
#include "app/shell/connection_field.h"
#include "app/link/discovery.h"
#include "app/link/discovery_defaults.h"
#include "app/link/discovery_stand_ins.h"
#include "app/link/network.h"
#include "tests/support/device_sim.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace velto;

Q_DECLARE_METATYPE(std::optional<velto::Endpoint>)

namespace {

// Lookups that find nothing, at once.
class EmptyResolver : public HostResolver {
public:
    int lookup(const QString&, QAbstractSocket::NetworkLayerProtocol, Done done) override
    {
        QTimer::singleShot(0, [done] { done({}); });
        return 1;
    }
    void abort(int) override {}
};

struct FieldRig {
    FieldRig()
    {
        NetworkServices services;
        services.resolver = std::make_shared<EmptyResolver>();
        network = std::make_unique<Network>(services);
        VeltoDiscovery::Options options;
        auto b = std::make_unique<StandInServiceBrowser>();
        browser = b.get();
        options.browser = std::move(b);
        options.clock = clock;  // discovery's own timers stay still
        options.tryDefaultHost = false;
        discovery = std::make_unique<VeltoDiscovery>(network.get(), std::move(options));
        field = std::make_unique<NetworkConnectionSection>();
        field->bindTo(network.get(), discovery.get());
        field->setErrorPresenter([this](QWidget*, QString message) -> QCoro::Task<> {
            errors.append(message);
            co_return;
        });
    }
    ~FieldRig()
    {
        field.reset();
        discovery.reset();
        network.reset();
    }
    void type(const QString& text)
    {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
    void enter() { QTest::keyClick(field->lineEdit(), Qt::Key_Return); }

    std::shared_ptr<DiscoveryManualClock> clock = std::make_shared<DiscoveryManualClock>();
    std::unique_ptr<Network> network;
    StandInServiceBrowser* browser = nullptr;
    std::unique_ptr<VeltoDiscovery> discovery;
    std::unique_ptr<NetworkConnectionSection> field;
    QStringList errors;
};

QStringList stored()
{
    return QSettings(kSettingsOrganisation, kSettingsApplication).value(kRecentEndpointsKey).toStringList();
}

void store(const QStringList& list)
{
    QSettings s(kSettingsOrganisation, kSettingsApplication);
    s.setValue(kRecentEndpointsKey, list);
    s.sync();
}

} // namespace

class ConnectionFieldTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void typedText_data();
    void typedText();
    void suggestionsListDevicesThenMatchingRecents();

    void startsWithTheMostRecentEndpoint();
    void invalidTextShowsTheErrorAndChangesNothing_data();
    void invalidTextShowsTheErrorAndChangesNothing();
    void typedAddressConnectsAndIsSavedAtOnce();
    void unknownHostShowsTheLinksError();
    void busyWhileWaitingForTheDevice();
    void labelNeverOverwritesTyping();

private:
    QTemporaryDir m_config;
};

void ConnectionFieldTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
}

void ConnectionFieldTest::init()
{
    store({});
}

void ConnectionFieldTest::typedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Endpoint>>("endpoint");
    const std::optional<Endpoint> invalid;
    QTest::newRow("IPv4 alone: 9000") << "192.168.1.20" << std::optional(Endpoint{"192.168.1.20", 9000});
    QTest::newRow("IPv4 with :9010") << "192.168.1.20:9010" << std::optional(Endpoint{"192.168.1.20", 9010});
    QTest::newRow("[fe80::1]: 9000") << "[fe80::1]" << std::optional(Endpoint{"fe80::1", 9000});
    QTest::newRow("[fe80::1]:9010") << "[fe80::1]:9010" << std::optional(Endpoint{"fe80::1", 9010});
    QTest::newRow("bare fe80::1: 9000") << "fe80::1" << std::optional(Endpoint{"fe80::1", 9000});
    QTest::newRow("trailing dot goes") << " velto.local. " << std::optional(Endpoint{"velto.local", 9000});
    QTest::newRow("spaces around the parts") << "[ fe80::1 ] : 9010" << std::optional(Endpoint{"fe80::1", 9010});
    QTest::newRow("empty") << "  " << invalid;
    QTest::newRow(":0") << "host:0" << invalid;
    QTest::newRow(":65536") << "host:65536" << invalid;
    QTest::newRow("colon and letters") << "host:abc" << invalid;
    QTest::newRow("colon and nothing") << "host:" << invalid;
    QTest::newRow("bracket then junk") << "[fe80::1]x" << invalid;
    QTest::newRow("bracket, colon, no port") << "[fe80::1]:" << invalid;
    QTest::newRow("empty brackets") << "[]" << invalid;
    QTest::newRow("unclosed bracket") << "[fe80::1" << invalid;
    QTest::newRow("dots only") << "..." << invalid;
    QTest::newRow("no host before the port") << ":9000" << invalid;
}

void ConnectionFieldTest::typedText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Endpoint>, endpoint);
    QCOMPARE(parseTypedEndpoint(text), endpoint);
}

void ConnectionFieldTest::suggestionsListDevicesThenMatchingRecents()
{
    const QList<NetworkAddress> devices{{"192.168.1.20", 9000, "a"}, {"fe80::1", 9010, "b"}};
    const QStringList recents{"192.168.1.20", "Velto.local:9010", "10.0.0.3"};
    QCOMPARE(connectionSuggestions(devices, recents, QString()),
             (QStringList{"192.168.1.20", "[fe80::1]:9010", "192.168.1.20", "Velto.local:9010", "10.0.0.3"}));
    QCOMPARE(connectionSuggestions(devices, recents, QStringLiteral("VELTO")),
             (QStringList{"192.168.1.20", "[fe80::1]:9010", "Velto.local:9010"}));
    QCOMPARE(connectionSuggestions({}, recents, QStringLiteral("zzz")), QStringList{});
}

void ConnectionFieldTest::startsWithTheMostRecentEndpoint()
{
    store({QStringLiteral("127.0.0.9:1"), QStringLiteral("127.0.0.8")});
    NetworkConnectionSection field;
    QCOMPARE(field.text(), QStringLiteral("127.0.0.9:1"));
    QCOMPARE(field.recents(), (QStringList{"127.0.0.9:1", "127.0.0.8"}));
}

void ConnectionFieldTest::invalidTextShowsTheErrorAndChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("port 0") << "127.0.0.1:0";
    QTest::newRow("port 65536") << "127.0.0.1:65536";
    QTest::newRow("letters for a port") << "127.0.0.1:x";
    QTest::newRow("junk after the bracket") << "[::1]x";
    QTest::newRow("empty brackets") << "[]";
}

void ConnectionFieldTest::invalidTextShowsTheErrorAndChangesNothing()
{
    QFETCH(QString, text);
    FieldRig rig;
    rig.type(text);
    rig.enter();
    QTRY_COMPARE(rig.errors, QStringList{QStringLiteral("Enter a valid host")});
    QVERIFY(rig.network->lastHost().isEmpty());
    QVERIFY(stored().isEmpty());
}

void ConnectionFieldTest::typedAddressConnectsAndIsSavedAtOnce()
{
    sim::DeviceSim silent;
    silent.setAnswerAck(false);
    QVERIFY(silent.start());
    FieldRig rig;
    // A trailing dot and spaces are dropped; the device never answers, and
    // the endpoint is saved anyway, as soon as the socket is bound.
    rig.type(QStringLiteral(" 127.0.0.1.:%1 ").arg(silent.port()));
    rig.enter();
    QTRY_VERIFY(!silent.receivedOn(QStringLiteral("/sync")).isEmpty());
    QTRY_COMPARE(stored(), QStringList{QStringLiteral("127.0.0.1:%1").arg(silent.port())});
    QVERIFY(rig.errors.isEmpty());
    QCOMPARE(rig.network->lastHost(), QStringLiteral("127.0.0.1"));
}

void ConnectionFieldTest::unknownHostShowsTheLinksError()
{
    FieldRig rig;
    rig.type(QStringLiteral("nowhere.invalid"));
    rig.enter();
    QTRY_COMPARE(rig.errors.size(), 1);
    QVERIFY2(rig.errors.first().contains(QStringLiteral("No IP address found for nowhere.invalid")), qPrintable(rig.errors.first()));
    QVERIFY(stored().isEmpty());
}

void ConnectionFieldTest::busyWhileWaitingForTheDevice()
{
    sim::DeviceSim device;
    device.setAnswerAck(false);
    QVERIFY(device.start());
    FieldRig rig;
    QVERIFY(!rig.field->showsBusy());
    rig.type(QStringLiteral("127.0.0.1:%1").arg(device.port()));
    rig.enter();
    QTRY_VERIFY(rig.field->showsBusy());

    // Enter does nothing while the attempt waits.
    const quint64 attempt = rig.network->currentAttempt();
    rig.enter();
    QTest::qWait(20);
    QCOMPARE(rig.network->currentAttempt(), attempt);

    // The device answers: the refresh button is back.
    device.setAnswerAck(true);
    device.push(QStringLiteral("/ack"));
    QTRY_VERIFY(rig.network->isConnected());
    QVERIFY(!rig.field->showsBusy());
}

void ConnectionFieldTest::labelNeverOverwritesTyping()
{
    sim::DeviceSim device;
    QVERIFY(device.start());
    FieldRig rig;
    rig.field->show();
    rig.field->lineEdit()->setFocus();
    QTRY_VERIFY(rig.field->lineEdit()->hasFocus());
    rig.type(QStringLiteral("half-typ"));

    rig.browser->setServices({DiscoveredService{"VELTO", "velto-a.local.", int(device.port()), {{false, "127.0.0.1"}}}});
    QTRY_VERIFY(rig.discovery->connected());
    QTRY_COMPARE(rig.discovery->connectedLabel(), QStringLiteral("velto-a.local"));
    QCOMPARE(rig.field->text(), QStringLiteral("half-typ"));

    // Focus gone: the next notification puts the label in.
    rig.field->lineEdit()->clearFocus();
    emit rig.discovery->changed();
    QCOMPARE(rig.field->text(), QStringLiteral("velto-a.local"));
}

QTEST_MAIN(ConnectionFieldTest)
#include "tst_connection_field.moc"
