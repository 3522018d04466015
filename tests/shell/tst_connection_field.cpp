// The "Network address" field: what the drop-down offers, and what pressing
// Enter does against simulated devices on 127.0.0.1, with discovery running
// beside it on the same fake clock as the link.
#include "app/shell/network_connection_section.h"
#include "app/link/discovery.h"
#include "app/link/discovery_defaults.h"
#include "app/link/discovery_stand_ins.h"
#include "app/link/network.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/frame_wait.h"
#include "tests/support/paint_count.h"
#include "tests/support/pointer_input.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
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

// Where the window system delivers a key: to the open popup, else to the
// widget with the keyboard focus.
QWidget* keyTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

void press(Qt::Key key)
{
    QWidget* target = keyTarget();
    QVERIFY(target);
    QTest::keyClick(target, key);
}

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
    // Shown as a window of its own, with the keyboard focus in the text.
    [[nodiscard]] bool showFocused()
    {
        field->show();
        field->activateWindow();
        if (!QTest::qWaitForWindowActive(field.get()))
            return false;
        field->lineEdit()->setFocus();
        return QTest::qWaitFor([this] { return field->lineEdit()->hasFocus(); });
    }
    // Key by key, each to where Qt would deliver it: the drop-down, once it
    // opens, passes them on to the text.
    void type(const QString& text)
    {
        field->lineEdit()->clear();
        for (const QChar c : text)
            QTest::keyClick(keyTarget(), c.toLatin1());
    }
    void enter() { press(Qt::Key_Return); }
    QAbstractItemView* dropDown() const { return field->findChild<QCompleter*>()->popup(); }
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

DiscoveredService announced(const sim::DeviceSim& device, const QString& name)
{
    return DiscoveredService{name, name + QStringLiteral(".local."), int(device.port()), {{false, QStringLiteral("127.0.0.1")}}};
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
    void keepAlivePaintsNothing();
    void enterTakesTheTypedTextAndOnlyAPickedRow_data();
    void enterTakesTheTypedTextAndOnlyAPickedRow();
    void failedConnectLeavesTheSearchGoing_data();
    void failedConnectLeavesTheSearchGoing();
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
    QVERIFY(rig.showFocused());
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
    QVERIFY(rig.showFocused());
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
    QVERIFY(rig.showFocused());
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
    QVERIFY(rig.showFocused());
    QVERIFY(!rig.field->showsBusy());
    rig.type(QStringLiteral("127.0.0.1:%1").arg(device.port()));
    rig.enter();
    QTRY_VERIFY(rig.field->showsBusy());

    // Enter does nothing while the device is awaited, with the drop-down
    // open or closed.
    const quint64 attempt = rig.network->currentAttempt();
    device.clearReceived();
    rig.enter();
    rig.type(QStringLiteral("127.0.0.1:%1").arg(device.port()));
    QVERIFY(rig.dropDown()->isVisible());  // the endpoint is a recent one now
    rig.enter();
    QCoreApplication::processEvents();
    QCOMPARE(rig.network->currentAttempt(), attempt);
    QVERIFY(rig.field->showsBusy());

    // The device answers: the refresh button is back, and Enter with it.
    device.setAnswerAck(true);
    device.push(QStringLiteral("/ack"));
    QTRY_VERIFY(rig.network->isConnected());
    QVERIFY(!rig.field->showsBusy());
    rig.enter();
    QVERIFY(rig.network->currentAttempt() > attempt);
}

// Every "/ack" of a connected device says the link changed; the field shows
// nothing new then and must not paint (every 3 s it repainted the field and
// the rail behind it).
void ConnectionFieldTest::keepAlivePaintsNothing()
{
    sim::DeviceSim device;
    QVERIFY(device.start());
    FieldRig rig;
    QVERIFY(rig.showFocused());
    rig.type(endpointOf(device));
    rig.enter();
    QTRY_VERIFY(rig.network->isConnected());
    rig.field->lineEdit()->clearFocus();
    QVERIFY(test::waitForQuietPaints(rig.field.get()));

    test::PaintCount paints(rig.field.get());
    QSignalSpy changed(rig.network.get(), &Network::changed);
    device.push(QStringLiteral("/ack"));
    QTRY_VERIFY(changed.count() > 0);
    QVERIFY(test::waitForQuietPaints(rig.field.get()));
    QCOMPARE(paints.paints, 0);
    QVERIFY(rig.network->isConnected());
}

void ConnectionFieldTest::enterTakesTheTypedTextAndOnlyAPickedRow_data()
{
    QTest::addColumn<bool>("oneFound");  // one device found, which discovery connects to; else two
    QTest::addColumn<QString>("keys");   // after typing: "enter", "down", "escape", "click"
    QTest::addColumn<int>("reached");    // 0: the typed device, 1 or 2: the found one of that row
    QTest::newRow("Enter with the drop-down open") << false << "enter" << 0;
    QTest::newRow("Enter, away from the connected device") << true << "enter" << 0;
    QTest::newRow("Escape, then Enter") << false << "escape enter" << 0;
    QTest::newRow("Down, Enter: the first row") << false << "down enter" << 1;
    QTest::newRow("Down, Down, Enter: the second row") << false << "down down enter" << 2;
    QTest::newRow("the second row clicked") << false << "click" << 2;
}

void ConnectionFieldTest::enterTakesTheTypedTextAndOnlyAPickedRow()
{
    QFETCH(bool, oneFound);
    QFETCH(QString, keys);
    QFETCH(int, reached);
    sim::DeviceSim typed, first, second;
    QVERIFY(typed.start() && first.start() && second.start());
    const sim::DeviceSim* devices[] = {&typed, &first, &second};
    FieldRig rig;
    QVERIFY(rig.showFocused());
    if (oneFound) {
        rig.browser->setServices({announced(first, QStringLiteral("velto-a"))});
        QTRY_VERIFY(rig.network->isConnected());
        rig.advance(500ms);
        QCOMPARE(stored(), QStringList{endpointOf(first)});
        first.clearReceived();
    } else {
        // Neither known: discovery leaves the choice to the user.
        rig.browser->setServices({announced(first, QStringLiteral("velto-a")), announced(second, QStringLiteral("velto-b"))});
        rig.advance(500ms);
        QVERIFY(rig.discovery->needsPicker());
    }

    // Found devices are always listed, so the drop-down is open throughout.
    rig.type(endpointOf(typed));
    QVERIFY(rig.dropDown()->isVisible());
    QCOMPARE(rig.field->suggestions().first(), endpointOf(first));
    for (const QString& key : keys.split(QLatin1Char(' '))) {
        if (key == QLatin1String("enter"))
            rig.enter();
        else if (key == QLatin1String("escape"))
            press(Qt::Key_Escape);
        else if (key == QLatin1String("down"))
            press(Qt::Key_Down);
        else if (key == QLatin1String("click")) {
            QAbstractItemView* list = rig.dropDown();
            test::tap(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
        }
    }

    // Only the device reached hears "/sync", and only what was connected to
    // is among the recent endpoints.
    const sim::DeviceSim& target = *devices[reached];
    QTRY_VERIFY(rig.network->isConnected());
    rig.advance(1000ms);
    QCOMPARE(rig.network->remotePort(), std::optional<quint16>(target.port()));
    for (const sim::DeviceSim* d : devices)
        QCOMPARE(d->receivedOn(QStringLiteral("/sync")).isEmpty(), d != &target);
    QCOMPARE(rig.field->text(), endpointOf(target));
    QStringList recents{endpointOf(target)};
    if (oneFound && &target != &first)
        recents.append(endpointOf(first));
    QCOMPARE(stored(), recents);
    QVERIFY(!rig.dropDown()->isVisible());
    QVERIFY(rig.errors.isEmpty());
}

void ConnectionFieldTest::failedConnectLeavesTheSearchGoing_data()
{
    QTest::addColumn<bool>("picker");       // the device picker's entry, else a typed name and Enter
    QTest::addColumn<bool>("listedFirst");  // the device is found before the failed connect
    QTest::addColumn<int>("answersAfterMs");
    QTest::newRow("typed name, the link was up") << false << true << 0;
    QTest::newRow("typed name, the device found after it") << false << false << 0;
    QTest::newRow("typed name, the device answers later") << false << true << 5000;
    QTest::newRow("picker entry, the device answers") << true << true << 0;
    QTest::newRow("picker entry, the device answers later") << true << true << 5000;
}

void ConnectionFieldTest::failedConnectLeavesTheSearchGoing()
{
    QFETCH(bool, picker);
    QFETCH(bool, listedFirst);
    QFETCH(int, answersAfterMs);
    sim::DeviceSim device;
    device.setSilent(answersAfterMs > 0);
    QVERIFY(device.start());
    FieldRig rig;  // no name resolves
    QVERIFY(rig.showFocused());
    const DiscoveredService found = announced(device, QStringLiteral("velto-a"));
    // An entry whose host name never resolves.
    const DiscoveredService gone{QStringLiteral("velto-b"), QStringLiteral("velto-b.local."), 9000, {}};
    if (picker)
        rig.browser->setServices({found, gone});
    else if (listedFirst)
        rig.browser->setServices({found});
    rig.advance(500ms);
    QCOMPARE(rig.network->isConnected(), !picker && listedFirst && answersAfterMs == 0);

    if (picker) {
        QVERIFY(rig.discovery->needsPicker());
        QVERIFY(!QCoro::waitFor(rig.discovery->connectTo(QStringLiteral("velto-b.local"), 9000)));
        // The entry that failed goes from the list; the other is left.
        rig.browser->setServices({found});
    } else {
        rig.type(QStringLiteral("nosuchhost.invalid"));
        rig.enter();
        QTRY_COMPARE(rig.errors.size(), 1);
        QVERIFY(rig.errors.first().contains(QStringLiteral("No IP address found for nosuchhost.invalid")));
        if (!listedFirst)
            rig.browser->setServices({found});
    }
    QVERIFY(!rig.network->isConnected());
    device.clearReceived();
    if (answersAfterMs > 0) {
        rig.advance(std::chrono::milliseconds(answersAfterMs));
        QVERIFY(!rig.network->isConnected());
        device.setSilent(false);
    }

    // The search goes on by itself: the device hears "/sync" and the link
    // comes up, nothing shown beyond the one error.
    rig.advance(6000ms);
    QVERIFY(!device.receivedOn(QStringLiteral("/sync")).isEmpty());
    QVERIFY(rig.network->isConnected());
    QCOMPARE(rig.network->remotePort(), std::optional<quint16>(device.port()));
    QCOMPARE(rig.errors.size(), picker ? 0 : 1);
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
    QVERIFY(rig.showFocused());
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

    // Retry ticks come and go; the link stays on B and A hears nothing. A
    // B that answers within the wait keeps the link. Past the wait a silent
    // one is tried again by the search, as the most recent endpoint: the
    // attempts are the program's, and the spinner is gone.
    rig.advance(9500ms);
    QCOMPARE(rig.network->remotePort(), std::optional<quint16>(b.port()));
    QCOMPARE(a.datagramCount(), 0);
    QCOMPARE(rig.network->isConnected(), answers);
    QVERIFY(!rig.field->showsBusy());
    QCOMPARE(rig.field->text(), endpointOf(b));
    QVERIFY(rig.errors.isEmpty());

    b.clearReceived();
    rig.advance(6000ms);
    QCOMPARE(rig.network->remotePort(), std::optional<quint16>(b.port()));
    QCOMPARE(a.datagramCount(), 0);
    QCOMPARE(stored().first(), endpointOf(b));
    if (!answers) {
        QVERIFY(!b.receivedOn(QStringLiteral("/sync")).isEmpty());
        QVERIFY(!rig.discovery->userHolds());
        QVERIFY(!rig.field->showsBusy());
    }
}

void ConnectionFieldTest::typedNameThatNeverResolvesShowsItsError()
{
    sim::DeviceSim a;
    QVERIFY(a.start());
    store({endpointOf(a)});
    FieldRig rig(std::make_shared<SilentResolver>());
    QVERIFY(rig.showFocused());
    rig.advance(500ms);
    QVERIFY(rig.network->isConnected());
    a.clearReceived();

    // Two lookups of 2 s each, with retry ticks in between that leave the
    // link to the user's attempt.
    rig.type(QStringLiteral("nowhere.invalid"));
    rig.enter();
    rig.advance(3900ms);
    QCOMPARE(a.datagramCount(), 0);
    rig.advance(200ms);
    QTRY_COMPARE(rig.errors.size(), 1);
    QVERIFY2(rig.errors.first().contains(QStringLiteral("No IP address found for nowhere.invalid")),
             qPrintable(rig.errors.first()));
    QCOMPARE(stored(), QStringList{endpointOf(a)});

    // Then the next retry tick goes back to the device that answers.
    rig.advance(1600ms);
    QVERIFY(!a.receivedOn(QStringLiteral("/sync")).isEmpty());
    QTRY_VERIFY(rig.network->isConnected());
    QCOMPARE(rig.network->remotePort(), std::optional<quint16>(a.port()));
}

void ConnectionFieldTest::connectionTheProgramStartsEndsTheSpinner()
{
    sim::DeviceSim a;
    QVERIFY(a.start());
    store({endpointOf(a)});
    FieldRig rig;
    QVERIFY(rig.showFocused());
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
    QVERIFY(rig.showFocused());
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
