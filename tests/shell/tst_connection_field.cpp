// The "Network address" field: what the drop-down offers, and what pressing
// Enter does against simulated devices on 127.0.0.1, with discovery running
// beside it on the same fake clock as the link.
#include "app/shell/connection_field.h"
#include "app/link/discovery.h"
#include "app/link/discovery_defaults.h"
#include "app/link/discovery_stand_ins.h"
#include "app/link/network.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace velto;
using namespace std::chrono_literals;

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

// Lookups that never come back, like a name no server answers for; the
// link's own lookup time-outs end them.
class SilentResolver : public HostResolver {
public:
    int lookup(const QString&, QAbstractSocket::NetworkLayerProtocol, Done) override { return ++m_next; }
    void abort(int) override {}

private:
    int m_next = 0;
};

struct FieldRig {
    explicit FieldRig(std::shared_ptr<HostResolver> resolver = std::make_shared<EmptyResolver>())
    {
        NetworkServices services;
        services.clock = clock;
        services.resolver = std::move(resolver);
        network = std::make_unique<Network>(services);
        VeltoDiscovery::Options options;
        auto b = std::make_unique<StandInServiceBrowser>();
        browser = b.get();
        options.browser = std::move(b);
        options.clock = clock;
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
    // Moves the clock on in steps, letting datagrams and tasks run.
    void advance(std::chrono::milliseconds by, std::chrono::milliseconds step = 100ms)
    {
        for (auto done = 0ms; done < by; done += step) {
            clock->advance(std::min(step, by - done));
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::unique_ptr<Network> network;
    StandInServiceBrowser* browser = nullptr;
    std::unique_ptr<VeltoDiscovery> discovery;
    std::unique_ptr<NetworkConnectionSection> field;
    QStringList errors;
};

QString endpointOf(const sim::DeviceSim& device)
{
    return QStringLiteral("127.0.0.1:%1").arg(device.port());
}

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

    void suggestionsListDevicesThenMatchingRecents();

    void startsWithTheMostRecentEndpoint();
    void invalidTextShowsTheErrorAndChangesNothing_data();
    void invalidTextShowsTheErrorAndChangesNothing();
    void typedAddressConnectsAndIsSavedAtOnce();
    void unknownHostShowsTheLinksError();
    void busyWhileWaitingForTheDevice();
    void typedAddressKeepsTheLink_data();
    void typedAddressKeepsTheLink();
    void typedNameThatNeverResolvesShowsItsError();
    void connectionTheProgramStartsEndsTheSpinner();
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

    // Enter still starts a new attempt while one waits.
    const quint64 attempt = rig.network->currentAttempt();
    device.clearReceived();
    rig.enter();
    QVERIFY(rig.network->currentAttempt() > attempt);
    QTRY_VERIFY(!device.receivedOn(QStringLiteral("/sync")).isEmpty());
    QVERIFY(rig.field->showsBusy());

    // The device answers: the refresh button is back.
    device.setAnswerAck(true);
    device.push(QStringLiteral("/ack"));
    QTRY_VERIFY(rig.network->isConnected());
    QVERIFY(!rig.field->showsBusy());
}

void ConnectionFieldTest::typedAddressKeepsTheLink_data()
{
    QTest::addColumn<int>("answerAfterMs");  // -1: never
    QTest::newRow("typed device answers after 2 s") << 2000;
    QTest::newRow("typed device never answers") << -1;
}

void ConnectionFieldTest::typedAddressKeepsTheLink()
{
    QFETCH(int, answerAfterMs);
    const bool answers = answerAfterMs >= 0;
    sim::DeviceSim a;
    QVERIFY(a.start());
    store({endpointOf(a)});
    FieldRig rig;
    sim::DeviceSim b;
    b.setDelayClock(rig.clock);
    b.setDelayMs(std::max(answerAfterMs, 0));
    b.setSilent(!answers);
    QVERIFY(b.start());

    // Discovery finds nothing and connects to the recent endpoint A.
    rig.advance(500ms);
    QVERIFY(rig.network->isConnected());
    QCOMPARE(rig.network->remotePort(), std::optional<quint16>(a.port()));
    a.clearReceived();

    rig.type(endpointOf(b));
    rig.enter();
    QTRY_VERIFY(!b.receivedOn(QStringLiteral("/sync")).isEmpty());
    QVERIFY(rig.field->showsBusy());

    // Retry ticks come and go; the link stays on B and A hears nothing.
    rig.advance(9500ms);
    QCOMPARE(rig.network->remotePort(), std::optional<quint16>(b.port()));
    QCOMPARE(a.datagramCount(), 0);
    QCOMPARE(rig.network->isConnected(), answers);
    QCOMPARE(rig.field->showsBusy(), !answers);
    QCOMPARE(rig.field->text(), endpointOf(b));
    QVERIFY(rig.errors.isEmpty());

    // An answering B keeps the link. A silent one is dropped by the
    // watchdog, which hands the link back to discovery: it tries the most
    // recent endpoint, B as typed, and A still hears nothing.
    b.clearReceived();
    rig.advance(3000ms);
    QCOMPARE(rig.network->remotePort(), std::optional<quint16>(b.port()));
    QCOMPARE(a.datagramCount(), 0);
    QCOMPARE(stored().first(), endpointOf(b));
    if (!answers) {
        QVERIFY(!b.receivedOn(QStringLiteral("/sync")).isEmpty());
        QVERIFY(rig.discovery->attemptRunning());
        QVERIFY(!rig.field->showsBusy());
    }
}

void ConnectionFieldTest::typedNameThatNeverResolvesShowsItsError()
{
    sim::DeviceSim a;
    QVERIFY(a.start());
    store({endpointOf(a)});
    FieldRig rig(std::make_shared<SilentResolver>());
    rig.advance(500ms);
    QVERIFY(rig.network->isConnected());
    a.clearReceived();

    // Two lookups of 2 s each, with retry ticks in between.
    rig.type(QStringLiteral("nowhere.invalid"));
    rig.enter();
    rig.advance(4500ms);
    QTRY_COMPARE(rig.errors.size(), 1);
    QVERIFY2(rig.errors.first().contains(QStringLiteral("No IP address found for nowhere.invalid")),
             qPrintable(rig.errors.first()));
    QCOMPARE(a.datagramCount(), 0);
    QCOMPARE(stored(), QStringList{endpointOf(a)});
}

void ConnectionFieldTest::connectionTheProgramStartsEndsTheSpinner()
{
    sim::DeviceSim a;
    QVERIFY(a.start());
    store({endpointOf(a)});
    FieldRig rig;
    sim::DeviceSim b;
    b.setSilent(true);
    QVERIFY(b.start());
    rig.advance(500ms);
    rig.type(endpointOf(b));
    rig.enter();
    QTRY_VERIFY(rig.field->showsBusy());

    // The overlay's "Rescan": discovery connects by itself (to B, now the
    // most recent endpoint). That attempt is not the user's.
    const quint64 users = rig.network->currentAttempt();
    rig.discovery->rescan();
    QVERIFY(rig.network->currentAttempt() > users);
    QVERIFY(rig.discovery->attemptRunning());
    QVERIFY(!rig.field->showsBusy());
    rig.advance(3000ms);
    QVERIFY(!rig.field->showsBusy());

    // Enter starts the user's own attempt again.
    const quint64 programs = rig.network->currentAttempt();
    rig.enter();
    QVERIFY(rig.network->currentAttempt() > programs);
    QTRY_VERIFY(rig.field->showsBusy());
    QVERIFY(rig.discovery->userHolds());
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
