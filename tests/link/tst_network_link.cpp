// The link's life against the device simulator over real UDP on loopback:
// connect, handshake, keep-alive, watchdog, reconnect, and who it listens to.
// Time is a fake clock stepped by the test, except in the one real-time case.
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/socket_wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;
using velto::ConnectOutcome;
using velto::ConnectResult;
using velto::Network;
using velto::sim::DeviceSim;
using velto::sim::SimMessage;
using velto::sim::Stranger;
using velto::test::FakeClock;

// Drives a Network against a simulated device over real loopback datagrams while the test moves
// time itself, so waits of many seconds can be checked to within one step. Most tests build a
// Link, which hands its Network a fake clock, a scripted resolver and a factory of counted
// sockets. Its run() moves the clock one step and then turns the event loop, so traffic caused by
// a step is handled before the next. Arrivals stamps what reaches the simulator with that same
// fake time, and resultOf() collects the outcome of a connect task without blocking on a clock
// that nobody moves.
Q_DECLARE_METATYPE(velto::ConnectOutcome)

namespace {

using Family = QAbstractSocket::NetworkLayerProtocol;

// Lookups answer only as the test says: per host and family, a list of
// addresses (empty: nothing found) or no entry (the lookup never answers).
class FakeResolver final : public velto::HostResolver {
public:
    // One call to lookup(). Entries stay in the list after they are answered or aborted, because
    // the id handed out is the index and tests read the flags afterwards.
    struct Lookup {
        QString host;
        Family family;
        Done done;
        bool aborted = false;
        bool answered = false;
    };

    // Affects lookups started from now on. One already under way keeps the list it found when it
    // began.
    void set(const QString& host, Family family, const QList<QHostAddress>& addresses)
    {
        m_answers[key(host, family)] = addresses;
    }
    // Later lookups of this host and family then hang until the link gives up on them or the test
    // calls answer() itself.
    void silence(const QString& host, Family family) { m_answers.remove(key(host, family)); }

    // Returns before the answer is given, even when one is known, so the caller holds the id by
    // the time its callback runs.
    int lookup(const QString& host, Family family, Done done) override
    {
        // The size before the append is the index of the new entry: the first lookup gets id 0,
        // which is what tests pass to answer().
        const int id = int(m_lookups.size());
        m_lookups.append(Lookup{host, family, std::move(done)});
        const auto found = m_answers.find(key(host, family));
        // The list is copied into the posted call, so a set() made before the loop turns does not
        // change this answer.
        if (found != m_answers.end())
            QTimer::singleShot(0, [this, id, list = *found] { answer(id, list); });
        return id;
    }
    // Only marks the entry. The drop happens in answer(), so a reply that comes after the abort
    // has no effect.
    void abort(int id) override { m_lookups[id].aborted = true; }

    // Reached from the posted call in lookup() or straight from a test. The callback runs inside
    // this call, at most once per lookup, and not at all after an abort.
    void answer(int id, const QList<QHostAddress>& list)
    {
        Lookup& l = m_lookups[id];
        if (l.aborted || l.answered)
            return;
        l.answered = true;
        // The callback is copied out and the flag set beforehand because it may start the next
        // lookup, as IPv4 followed by IPv6 does. That appends to m_lookups, which can move the
        // entries and leave `l` dangling.
        const Done done = l.done;
        done(list);
    }

    const QList<Lookup>& lookups() const { return m_lookups; }

private:
    // The family is part of the key, so one host has separate IPv4 and IPv6 entries:
    // "device.test|0" and "device.test|1".
    static QString key(const QString& host, Family family) { return host + u'|' + QString::number(int(family)); }
    QHash<QString, QList<QHostAddress>> m_answers;
    QList<Lookup> m_lookups;
};

// Real UDP sockets, counted, so a test can see how many the link holds.
struct SocketCount {
    // Counts constructions and does not go down, so it also shows sockets that were closed long
    // ago.
    int created = 0;
    // Sockets bound and not yet closed. This is the number that must return to 0 after a drop.
    int open = 0;
};

// Wraps a real UDP socket and passes the calls through; only construction, bind() and close()
// touch the counters.
class CountedSocket final : public velto::DatagramSocket {
public:
    // The counter is shared with the test, so it stays valid however long the link keeps the
    // socket.
    explicit CountedSocket(std::shared_ptr<SocketCount> count)
        : m_count(std::move(count))
        , m_real(velto::createUdpDatagramSocket())
    {
        ++m_count->created;
        // The link listens to this wrapper, not to the socket inside it, so both signals have to
        // be passed on. Without this the link would not learn of incoming datagrams.
        QObject::connect(m_real.get(), &DatagramSocket::readyRead, this, &DatagramSocket::readyRead);
        QObject::connect(m_real.get(), &DatagramSocket::readyWrite, this, &DatagramSocket::readyWrite);
    }
    // A socket destroyed without a close() still has to leave the open count.
    ~CountedSocket() override { close(); }

    bool bind(Family family) override
    {
        m_bound = m_real->bind(family);
        // A failed bind does not count as open, so the later close() has nothing to take off.
        if (m_bound)
            ++m_count->open;
        return m_bound;
    }
    quint16 localPort() const override { return m_real->localPort(); }
    qint64 writeDatagram(const QByteArray& d, const QHostAddress& to, quint16 port) override
    {
        return m_real->writeDatagram(d, to, port);
    }
    bool hasPendingDatagrams() const override { return m_real->hasPendingDatagrams(); }
    bool readDatagram(velto::ReceivedDatagram* out) override { return m_real->readDatagram(out); }
    void setWriteNotificationsEnabled(bool on) override { m_real->setWriteNotificationsEnabled(on); }
    QString errorString() const override { return m_real->errorString(); }
    // May run twice, once by the link and again from the destructor. Clearing m_bound keeps the
    // second run from lowering the count again.
    void close() override
    {
        if (m_bound)
            --m_count->open;
        m_bound = false;
        m_real->close();
    }

private:
    std::shared_ptr<SocketCount> m_count;
    std::unique_ptr<DatagramSocket> m_real;
    bool m_bound = false;
};

// Does not wait for traffic: processEvents() handles what is ready and returns. A datagram that
// arrives later is picked up by the next pump().
void pump()
{
    // A datagram out, the simulator's answer back: two turns of the loop,
    // and one more for what those turns posted.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A link on a fake clock, with the fake resolver and counted sockets.
struct Link {
    // These three are declared before `net` because its initialiser reads them. They are also
    // destroyed after it, so the link can still use them while it shuts down.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    std::shared_ptr<SocketCount> sockets = std::make_shared<SocketCount>();
    Network net;

    // The factory holds the counter by value, as a shared pointer, and gives it to each socket it
    // makes.
    Link()
        : net(velto::NetworkServices{clock, resolver, [s = sockets] { return std::make_unique<CountedSocket>(s); }})
    {
        // With this off a drop is final and no further attempt blurs the counts.
        // ownReconnectRetriesEverySecond() turns it back on.
        net.setAutoReconnect(false);
    }

    // Runs `total` of fake time in steps, letting the UDP traffic through
    // after each step.
    void run(std::chrono::milliseconds total, std::chrono::milliseconds step = 10ms)
    {
        // Whole steps are taken, so a total that is no multiple of the step overshoots: 25 ms in
        // steps of 10 ms moves the clock by 30 ms.
        for (auto done = 0ms; done < total; done += step) {
            // The clock moves first and then stands still during the pump, so messages delivered
            // there carry the time of the step that caused them.
            clock->advance(step);
            pump();
        }
    }

    // Whole milliseconds, rounded down: 12345 microseconds give 12.
    qint64 msSince(std::chrono::microseconds mark) const { return (clock->now() - mark).count() / 1000; }
};

// What reached the simulator, stamped with the link's fake time.
struct Arrivals {
    struct Entry {
        QString address;
        qint64 ms;
        // The link's local port as the simulator saw it, which tells one of the link's sockets
        // from another.
        quint16 fromPort;
        QHostAddress from;
    };
    QList<Entry> entries;
    std::chrono::microseconds mark{0};
    // The watch ends with the entries, whichever outlives the other.
    QObject listening;

    // Times count from this call, not from the connect, so a watch started later begins at 0
    // again. `link` is held by reference and must outlive the watch.
    void watch(DeviceSim& sim, const Link& link)
    {
        mark = link.clock->now();
        QObject::connect(&sim, &DeviceSim::messageReceived, &listening, [this, &link](const SimMessage& m) {
            entries.append(Entry{m.address, link.msSince(mark), m.fromPort, m.from});
        });
    }
    // In order of arrival, with repeats kept, so the size of the list is also the number of
    // messages.
    QList<qint64> times(const QString& address) const
    {
        QList<qint64> out;
        for (const Entry& e : entries)
            if (e.address == address)
                out << e.ms;
        return out;
    }
    // A set of one port means that a single socket sent everything seen so far.
    QSet<quint16> ports() const
    {
        QSet<quint16> out;
        for (const Entry& e : entries)
            out.insert(e.fromPort);
        return out;
    }
};

// Call it once the task should be finished; the pump covers answers that are still posted.
ConnectResult resultOf(QCoro::Task<ConnectResult>& task)
{
    pump();
    // Waiting on an unfinished task could hang, since it may depend on the fake clock and nothing
    // would move that clock meanwhile. The marker text makes the comparison in the test fail
    // instead.
    if (!task.isReady())
        return ConnectResult{0, ConnectOutcome::failed, QStringLiteral("<still running>")};
    return QCoro::waitFor(task);
}

// Each reading within one step of where it is expected.
bool near(const QList<qint64>& got, const QList<qint64>& want, qint64 slack = 10)
{
    if (got.size() != want.size())
        return false;
    // Lateness up to the slack passes, earliness does not: for a wanted 4000 with slack 10, 4000
    // to 4010 are accepted and 3999 is refused.
    for (qsizetype i = 0; i < got.size(); ++i)
        if (got[i] < want[i] || got[i] > want[i] + slack)
            return false;
    return true;
}

// Text for the failure message, so a wrong schedule shows its actual times.
QString listText(const QList<qint64>& list)
{
    QStringList parts;
    for (qint64 v : list)
        parts << QString::number(v);
    return parts.join(u' ');
}

} // namespace

// QTest runs a slot once for each row that the slot of the same name ending in _data supplies, and
// calls init() before every such run.
class NetworkLinkTest : public QObject {
    Q_OBJECT
private slots:
    // The registry is shared by the whole process, and strangerChangesNothing() gives it a
    // listener that refers to a local variable. The reset is there to keep one run's entries out
    // of the next.
    void init() { velto::OscRegistry::instance().resetForTesting(); }

    void hostIsNormalisedBeforeUse_data();
    void hostIsNormalisedBeforeUse();
    void literalAddressSkipsLookupAndPicksFamily_data();
    void literalAddressSkipsLookupAndPicksFamily();
    void lookupTriesIpv4ThenIpv6_data();
    void lookupTriesIpv4ThenIpv6();
    void connectingOnlyFromBindToFirstAck_data();
    void connectingOnlyFromBindToFirstAck();
    void handshakeThenKeepAlive();
    void keepAliveFollowsEachDeviceAck();
    void watchdogDropsAfterMoreThanTenWholeSeconds_data();
    void watchdogDropsAfterMoreThanTenWholeSeconds();
    void suppressedSilenceDoesNotDrop();
    void strangerChangesNothing_data();
    void strangerChangesNothing();
    void ownReconnectRetriesEverySecond();
    void noOwnReconnectWhenSwitchedOff();
    void disconnectDuringLookupLeavesLinkIdle();
    void twoQuickConnectsLeaveOneSocket_data();
    void twoQuickConnectsLeaveOneSocket();
    void bindsWithoutAddressReuse();
    void realTimeHandshakeAgainstSimulator();
};

void NetworkLinkTest::hostIsNormalisedBeforeUse_data()
{
    QTest::addColumn<QString>("host");
    // Coded, because the simulator's port is not known yet: 0 stands for that port, -1 for a
    // literal port 0, and other values are used as they are.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("lookedUp");  // empty: no lookup
    QTest::addColumn<QString>("error");     // empty: bound

    QTest::newRow("name with spaces and two trailing dots") << "  device.test..  " << 0 << "device.test" << "";
    // The dot has to go before the text is tested for being an address; otherwise it would be
    // looked up as a name.
    QTest::newRow("literal IPv4 with a trailing dot") << "127.0.0.1." << 0 << "" << "";
    QTest::newRow("dots only") << "..." << 0 << "" << "Host is empty";
    QTest::newRow("white space only") << " \t " << 0 << "" << "Host is empty";
    QTest::newRow("port 0") << "127.0.0.1" << -1 << "" << "Invalid port: 0";
    QTest::newRow("port 65536") << "127.0.0.1" << 65536 << "" << "Invalid port: 65536";
}

void NetworkLinkTest::hostIsNormalisedBeforeUse()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, lookedUp);
    QFETCH(QString, error);

    DeviceSim sim;
    QVERIFY(sim.start());
    Link link;
    // An IPv4 answer is enough to finish the attempt, so one lookup is expected for a name, not
    // two.
    link.resolver->set(QStringLiteral("device.test"), QAbstractSocket::IPv4Protocol, {QHostAddress::LocalHost});
    // Row value 0 becomes the simulator's port, -1 becomes 0, and 65536 goes through unchanged to
    // be refused.
    const int usePort = port == 0 ? sim.port() : (port == -1 ? 0 : port);
    QSignalSpy changed(&link.net, &Network::changed);

    auto task = link.net.connect(host, usePort);
    const ConnectResult result = resultOf(task);

    QCOMPARE(result.error, error);
    // Attempt number 0 means that no attempt was begun, so the link's counter must still read 0 as
    // well.
    if (!error.isEmpty()) {
        // Refused before anything changed.
        QCOMPARE(result.attempt, quint64(0));
        QCOMPARE(link.net.currentAttempt(), quint64(0));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(link.sockets->created, 0);
        QVERIFY(link.resolver->lookups().isEmpty());
        return;
    }
    QCOMPARE(result.outcome, ConnectOutcome::bound);
    QCOMPARE(link.resolver->lookups().size(), lookedUp.isEmpty() ? 0 : 1);
    if (!lookedUp.isEmpty())
        QCOMPARE(link.resolver->lookups().first().host, lookedUp);
    // The expected name is worked out separately here: "  device.test..  " is trimmed to
    // "device.test.." and then loses its dots, giving "device.test".
    QCOMPARE(link.net.lastHost(), host.trimmed().remove(QRegularExpression(QStringLiteral("\\.+$"))));
    // The "/sync" reaching the simulator shows that the port was used correctly too, not just the
    // host.
    QTRY_COMPARE_WITH_TIMEOUT(sim.receivedOn(QStringLiteral("/sync")).size(), 1, velto::test::kSocketWaitMs);
}

void NetworkLinkTest::literalAddressSkipsLookupAndPicksFamily_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QHostAddress>("simAddress");
    QTest::newRow("IPv4") << "127.0.0.1" << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("IPv6") << "::1" << QHostAddress(QHostAddress::LocalHostIPv6);
    QTest::newRow("IPv4-mapped IPv6") << "::ffff:127.0.0.1" << QHostAddress(QHostAddress::LocalHost);
}

void NetworkLinkTest::literalAddressSkipsLookupAndPicksFamily()
{
    QFETCH(QString, host);
    QFETCH(QHostAddress, simAddress);

    DeviceSim sim;
    if (!sim.start(0, simAddress))
        QSKIP("this loopback has no such address");
    Link link;
    auto task = link.net.connect(host, sim.port());
    QCOMPARE(resultOf(task).outcome, ConnectOutcome::bound);
    QVERIFY(link.resolver->lookups().isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(sim.receivedOn(QStringLiteral("/sync")).size(), 1, velto::test::kSocketWaitMs);
    // The datagram comes from the wildcard of the address's own family.
    QCOMPARE(sim.receivedOn(QStringLiteral("/sync")).first().from.protocol(), simAddress.protocol());
    // The device's "/ack" is heard, whichever way the address was written.
    QTRY_VERIFY_WITH_TIMEOUT(link.net.isConnected(), velto::test::kSocketWaitMs);
}

// A silent lookup costs 2000 ms before the link moves on and an empty one costs nothing. Silent
// then found ends at 2000, and silent twice at 2000 + 2000 = 4000.
void NetworkLinkTest::lookupTriesIpv4ThenIpv6_data()
{
    QTest::addColumn<QString>("v4");  // "empty" or "silent"
    QTest::addColumn<QString>("v6");  // "found", "empty" or "silent"
    QTest::addColumn<int>("doneAtMs");
    QTest::addColumn<QString>("error");

    const QString none = QStringLiteral("No IP address found for device.test");
    QTest::newRow("IPv4 empty, IPv6 found") << "empty" << "found" << 0 << "";
    QTest::newRow("IPv4 times out, IPv6 found") << "silent" << "found" << 2000 << "";
    QTest::newRow("both empty") << "empty" << "empty" << 0 << none;
    QTest::newRow("both time out") << "silent" << "silent" << 4000 << none;
}

void NetworkLinkTest::lookupTriesIpv4ThenIpv6()
{
    QFETCH(QString, v4);
    QFETCH(QString, v6);
    QFETCH(int, doneAtMs);
    QFETCH(QString, error);

    DeviceSim sim;
    if (!sim.start(0, QHostAddress::LocalHostIPv6))
        QSKIP("this loopback has no IPv6");
    Link link;
    const QString host = QStringLiteral("device.test");
    // For "silent" nothing is set, and a missing entry is what makes the resolver stay quiet.
    if (v4 == QLatin1String("empty"))
        link.resolver->set(host, QAbstractSocket::IPv4Protocol, {});
    if (v6 == QLatin1String("found"))
        link.resolver->set(host, QAbstractSocket::IPv6Protocol, {QHostAddress::LocalHostIPv6});
    else if (v6 == QLatin1String("empty"))
        link.resolver->set(host, QAbstractSocket::IPv6Protocol, {});
    QSignalSpy failed(&link.net, &Network::userAttemptFailed);

    const auto start = link.clock->now();
    auto task = link.net.connect(host, sim.port());
    // Gives the posted answers their turns while the clock still reads 0: one turn answers IPv4
    // and starts the IPv6 lookup, a following one answers that. So the rows without a timeout
    // finish at 0.
    pump();
    // The limit lies beyond the longest expected 4000 ms, so an attempt that hangs fails the check
    // below instead of looping for good.
    while (!task.isReady() && link.msSince(start) < 6000)
        link.run(10ms);
    const qint64 doneAt = link.msSince(start);
    QVERIFY2(doneAt >= doneAtMs && doneAt <= doneAtMs + 10, qPrintable(QString::number(doneAt)));
    const ConnectResult result = resultOf(task);

    QCOMPARE(link.resolver->lookups().size(), 2);
    QCOMPARE(link.resolver->lookups()[0].family, QAbstractSocket::IPv4Protocol);
    QCOMPARE(link.resolver->lookups()[1].family, QAbstractSocket::IPv6Protocol);
    // A lookup that timed out must be given up, while one that answered must not be aborted
    // afterwards.
    QCOMPARE(link.resolver->lookups()[0].aborted, v4 == QLatin1String("silent"));
    QCOMPARE(result.error, error);
    QVERIFY(!link.net.attemptInProgress());
    if (error.isEmpty()) {
        QCOMPARE(result.outcome, ConnectOutcome::bound);
        QCOMPARE(link.net.remoteAddress(), std::optional<QHostAddress>(QHostAddress::LocalHostIPv6));
        QCOMPARE(failed.count(), 0);
    } else {
        QCOMPARE(result.outcome, ConnectOutcome::failed);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(1).toString(), error);
        // No address was found, so no socket should have been made.
        QCOMPARE(link.sockets->created, 0);
        QVERIFY(!link.net.isConnecting());
    }
}

void NetworkLinkTest::connectingOnlyFromBindToFirstAck_data()
{
    QTest::addColumn<bool>("userInitiated");
    QTest::newRow("user-started") << true;
    QTest::newRow("started by the program") << false;
}

void NetworkLinkTest::connectingOnlyFromBindToFirstAck()
{
    QFETCH(bool, userInitiated);

    DeviceSim sim;
    QVERIFY(sim.start());
    // With the simulator not answering, being bound and being connected can be observed apart.
    sim.setAnswerAck(false);
    Link link;
    const QString host = QStringLiteral("device.test");
    QSignalSpy started(&link.net, &Network::userAttemptStarted);
    QSignalSpy bound(&link.net, &Network::socketBound);
    QSignalSpy acks(&link.net, &Network::ackReceived);

    auto task = link.net.connect(host, sim.port(), userInitiated);
    // The signal comes from within connect() itself, before the loop has turned. An attempt
    // started by the program must not send it.
    QCOMPARE(started.count(), userInitiated ? 1 : 0);
    // Looking the host up does not count as connecting.
    pump();
    QVERIFY(link.net.attemptInProgress());
    QVERIFY(!link.net.isConnecting());

    // The resolver has no entry for this host, so the lookup has been waiting. Answering by hand
    // runs the link's callback in this call, and the bind is visible without another pump.
    link.resolver->answer(0, {QHostAddress::LocalHost});
    QCOMPARE(bound.count(), 1);
    QCOMPARE(bound.first().at(0).toULongLong(), link.net.currentAttempt());
    // Only an attempt by the user is reported as connecting; the other row binds just the same but
    // stays quiet.
    QCOMPARE(link.net.isConnecting(), userInitiated);
    QVERIFY(!link.net.isConnected());

    // The loop has not turned since the bind, so the simulator still has the "/sync" to read and
    // will now answer it.
    sim.setAnswerAck(true);
    // One second is short of the 3 s keep-alive, so no second "/ack" can come back and the count
    // stays at 1.
    link.run(1000ms);
    QCOMPARE(acks.count(), 1);
    QVERIFY(link.net.isConnected());
    QVERIFY(!link.net.isConnecting());
    QCOMPARE(resultOf(task).outcome, ConnectOutcome::bound);
}

// Covers the whole schedule in one run: one "/sync", repeats each second while unanswered, then
// the slower keep-alive.
void NetworkLinkTest::handshakeThenKeepAlive()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    sim.setAnswerAck(false);
    Link link;
    Arrivals arrivals;
    arrivals.watch(sim, link);
    QSignalSpy acks(&link.net, &Network::ackReceived);
    QSignalSpy changed(&link.net, &Network::changed);

    auto task = link.net.connect(QStringLiteral("127.0.0.1"), sim.port());
    // Ends between two repeats, so those at 1000, 2000 and 3000 went unanswered and the one at
    // 4000 will be the first to get a reply.
    link.run(3500ms);
    QCOMPARE(acks.count(), 0);

    // From the next handshake "/ack" on, the device answers.
    sim.setAnswerAck(true);
    // Runs up to 3500 + 11000 = 14500 ms. The keep-alive after 13000 would fall at 16000, outside
    // the window.
    link.run(11000ms);

    const QList<qint64> syncs = arrivals.times(QStringLiteral("/sync"));
    const QList<qint64> sent = arrivals.times(QStringLiteral("/ack"));
    QVERIFY2(near(syncs, {0}), qPrintable(listText(syncs)));
    // Every second until the answer at 4 s, then 3 s after each device "/ack".
    QVERIFY2(near(sent, {1000, 2000, 3000, 4000, 7000, 10000, 13000}), qPrintable(listText(sent)));
    // The device's replies to the messages at 4000, 7000, 10000 and 13000.
    QCOMPARE(acks.count(), 4);
    // The user's attempt began, it bound, then one for every device "/ack".
    QCOMPARE(changed.count(), 1 + 1 + 4);
    QVERIFY(link.net.isConnected());
}

void NetworkLinkTest::keepAliveFollowsEachDeviceAck()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    Link link;
    auto task = link.net.connect(QStringLiteral("127.0.0.1"), sim.port());
    // Completes the handshake first, so the watch started below sees keep-alives alone.
    link.run(20ms);
    QVERIFY(link.net.isConnected());

    Arrivals arrivals;
    arrivals.watch(sim, link);
    // Stops halfway through the 3 s wait. Had the pushed "/ack" no effect, the keep-alive would
    // come at about 3000 on this watch.
    link.run(1500ms);
    // An "/ack" the device sends by itself moves the next keep-alive too.
    sim.push(QStringLiteral("/ack"));
    // Reaches 5500 ms, past the expected 4500 but before the following keep-alive at about 7500.
    link.run(4000ms);
    const QList<qint64> sent = arrivals.times(QStringLiteral("/ack"));
    // The slack is two steps because the pushed "/ack" is read during the step after the push, at
    // about 1510, which moves the keep-alive to about 4510.
    QVERIFY2(near(sent, {1500 + 3000}, 20), qPrintable(listText(sent)));
}

// Silence must exceed 10 whole seconds: at 10 s the count is not yet more than 10, at 11 s it is.
// A value at 5 s starts the count again, giving 5000 + 11000 = 16000.
void NetworkLinkTest::watchdogDropsAfterMoreThanTenWholeSeconds_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("pushAtMs");  // -1: nothing
    QTest::addColumn<int>("dropAtMs");

    QTest::newRow("device never answers") << false << -1 << 11000;
    QTest::newRow("connected device falls silent") << true << -1 << 11000;
    QTest::newRow("a value at 5 s resets the count") << false << 5000 << 16000;
}

void NetworkLinkTest::watchdogDropsAfterMoreThanTenWholeSeconds()
{
    QFETCH(bool, answers);
    QFETCH(int, pushAtMs);
    QFETCH(int, dropAtMs);

    DeviceSim sim;
    QVERIFY(sim.start());
    sim.setAnswerAck(answers);
    Link link;
    QSignalSpy dropped(&link.net, &Network::dropped);
    const auto start = link.clock->now();
    auto task = link.net.connect(QStringLiteral("127.0.0.1"), sim.port());
    // The answer to "/sync" arrives at the bind's own moment.
    pump();
    QCOMPARE(link.net.isConnected(), answers);
    // In the row that answers, the device has now replied once and falls silent from here on.
    sim.setAnswerAck(false);

    // Also a check in itself: QTest fails the test if an announced message does not appear.
    QTest::ignoreMessage(QtDebugMsg, "No msg received in 10s; disconnecting");
    qint64 droppedAt = -1;
    while (link.msSince(start) < 20000 && droppedAt < 0) {
        // The clock moves in steps of 10 ms, so equality holds in exactly one pass. A row's push
        // time must be a multiple of 10 or nothing would be sent.
        if (pushAtMs >= 0 && link.msSince(start) == pushAtMs) {
            sim.push(QStringLiteral("/value/x"), {1});
            // Lets the link read the value while the clock still stands at 5000; otherwise the
            // silence would be counted from the next step.
            pump();
        }
        link.run(10ms);
        if (dropped.count() > 0)
            droppedAt = link.msSince(start);
    }
    QVERIFY2(droppedAt >= dropAtMs && droppedAt <= dropAtMs + 10, qPrintable(QString::number(droppedAt)));
    QCOMPARE(dropped.count(), 1);
    QVERIFY(!link.net.isConnected());
    // Port 0 means that the link holds no socket. The socket count below confirms that it was
    // closed and not merely forgotten.
    QCOMPARE(link.net.localPort(), quint16(0));
    QCOMPARE(link.sockets->open, 0);
    QVERIFY(!link.net.remoteAddress());
}

void NetworkLinkTest::suppressedSilenceDoesNotDrop()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    sim.setSilent(true);
    Link link;
    QSignalSpy dropped(&link.net, &Network::dropped);
    const auto start = link.clock->now();
    auto task = link.net.connect(QStringLiteral("127.0.0.1"), sim.port());
    // As the firmware update calls it: no argument, 90 s.
    link.net.suppressTimeoutsFor();

    QTest::ignoreMessage(QtDebugMsg, "No msg received in 10s; disconnecting");
    // Coarse steps will do here, since nothing is timed until the window ends. The run stops 100
    // ms short of 90 s.
    link.run(89900ms, 100ms);
    QCOMPARE(dropped.count(), 0);
    // Once the window has passed, the old silence counts at once.
    while (dropped.isEmpty() && link.msSince(start) < 95000)
        link.run(10ms);
    const qint64 droppedAt = link.msSince(start);
    // The drop must follow within a second of the window's end. Had the silence been counted
    // afresh from 90 s, it would come near 101 s, after the loop above has given up.
    QVERIFY2(droppedAt >= 90000 && droppedAt <= 91000, qPrintable(QString::number(droppedAt)));
}

// One row differs from the device by port and the other by address, so a link that compared just
// one of the two would fail a row.
void NetworkLinkTest::strangerChangesNothing_data()
{
    QTest::addColumn<QHostAddress>("strangerAddress");
    QTest::addColumn<bool>("devicePort");  // the stranger uses the device's port number
    QTest::newRow("another port on the device's address") << QHostAddress(QHostAddress::LocalHost) << false;
    QTest::newRow("the device's port on another address") << QHostAddress(QStringLiteral("127.0.0.2")) << true;
}

void NetworkLinkTest::strangerChangesNothing()
{
    QFETCH(QHostAddress, strangerAddress);
    QFETCH(bool, devicePort);

    DeviceSim sim;
    QVERIFY(sim.start());
    sim.setAnswerAck(false);
    // The simulator must be running by now, because one row borrows its port number for the
    // stranger.
    Stranger stranger(strangerAddress, devicePort ? sim.port() : 0);
    if (!stranger.isBound())
        QSKIP("cannot bind the stranger's address on this loopback");

    auto& registry = velto::OscRegistry::instance();
    const QString address = QStringLiteral("/send/1/gain");
    // Address and listener are registered first, so a value that got through would show up both in
    // the count and in the registry.
    registry.registerAddress(address);
    int heard = 0;
    registry.registerListener(address, [&heard](const velto::OscArgs&) { ++heard; });

    Link link;
    QSignalSpy acks(&link.net, &Network::ackReceived);
    QSignalSpy dropped(&link.net, &Network::dropped);
    const auto start = link.clock->now();
    auto task = link.net.connect(QStringLiteral("127.0.0.1"), sim.port());
    // A literal address is bound inside connect(), so the port can be read at once.
    const quint16 port = link.net.localPort();

    // While the device has not answered: the stranger's "/ack" does not
    // connect, its values are not taken, and they do not keep the link alive.
    QTest::ignoreMessage(QtDebugMsg, "No msg received in 10s; disconnecting");
    // Twelve passes of one second leave room for the drop at 11 s. If the stranger's messages
    // counted as life, no drop would come and the checks below would fail.
    for (int second = 0; second < 12 && dropped.isEmpty(); ++second) {
        stranger.send(QHostAddress::LocalHost, port, QStringLiteral("/ack"));
        stranger.send(QHostAddress::LocalHost, port, address, {7});
        link.run(1000ms);
        QVERIFY(!link.net.isConnected());
    }
    QCOMPARE(acks.count(), 0);
    QCOMPARE(heard, 0);
    // The stored value is checked besides the listener, since a value could be kept without anyone
    // being told.
    QVERIFY(registry.allParams().find(address)->value().isEmpty());
    QVERIFY(link.msSince(start) >= 11000 && link.msSince(start) <= 12000);

    // Connected: the stranger still changes nothing, the device does.
    sim.setAnswerAck(true);
    // The new attempt binds a new socket, so the port read earlier no longer applies and is asked
    // for again below.
    auto again = link.net.connect(QStringLiteral("127.0.0.1"), sim.port());
    link.run(20ms);
    QVERIFY(link.net.isConnected());
    const int acksBefore = int(acks.count());
    stranger.send(QHostAddress::LocalHost, link.net.localPort(), QStringLiteral("/ack"));
    stranger.send(QHostAddress::LocalHost, link.net.localPort(), address, {8});
    link.run(20ms);
    QCOMPARE(int(acks.count()), acksBefore);
    QCOMPARE(heard, 0);

    // The values 7, 8 and 9 differ, so the last check shows that the stored one came from the
    // device.
    sim.push(address, {9});
    link.run(20ms);
    QCOMPARE(heard, 1);
    QCOMPARE(registry.allParams().find(address)->value(), velto::OscArgs{9});
}

void NetworkLinkTest::ownReconnectRetriesEverySecond()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    sim.setAnswerAck(false);
    Link link;
    link.net.setAutoReconnect(true);
    const QString host = QStringLiteral("device.test");
    link.resolver->set(host, QAbstractSocket::IPv4Protocol, {QHostAddress::LocalHost});
    QSignalSpy dropped(&link.net, &Network::dropped);
    QSignalSpy bound(&link.net, &Network::socketBound);
    QSignalSpy started(&link.net, &Network::userAttemptStarted);

    auto task = link.net.connect(host, sim.port());
    pump();
    QTest::ignoreMessage(QtDebugMsg, "No msg received in 10s; disconnecting");
    link.run(11000ms);
    QCOMPARE(dropped.count(), 1);

    // The device's name no longer resolves: a new attempt every second.
    link.resolver->set(host, QAbstractSocket::IPv4Protocol, {});
    // Both families need an empty answer. Without an IPv6 entry that lookup would stay silent and
    // hold each attempt for 2 s, breaking the pace of one a second.
    link.resolver->set(host, QAbstractSocket::IPv6Protocol, {});
    const qsizetype lookupsBefore = link.resolver->lookups().size();
    link.run(3000ms);
    // Three attempts in 3 s, each asking for IPv4 and then IPv6, make 6 lookups.
    QCOMPARE(link.resolver->lookups().size() - lookupsBefore, 3 * 2);
    QCOMPARE(bound.count(), 1);
    // The link's own attempts never show as the user's.
    QCOMPARE(started.count(), 1);
    QVERIFY(!link.net.isConnecting());

    // It resolves again: one attempt binds, and while it waits for the
    // device the ticks do nothing.
    link.resolver->set(host, QAbstractSocket::IPv4Protocol, {QHostAddress::LocalHost});
    Arrivals arrivals;
    // The watch starts after the drop, so the "/sync" of the first connection is not counted.
    arrivals.watch(sim, link);
    link.run(3000ms);
    QCOMPARE(bound.count(), 2);
    QCOMPARE(arrivals.times(QStringLiteral("/sync")).size(), 1);
    const qsizetype lookupsWhileBound = link.resolver->lookups().size();

    // After the device's "/ack", "/sync" goes once more and the ticks stop.
    sim.setAnswerAck(true);
    link.run(3000ms);
    QVERIFY(link.net.isConnected());
    QCOMPARE(arrivals.times(QStringLiteral("/sync")).size(), 2);
    // Both "/sync" messages came from one port: the link repeated itself on the socket it had and
    // did not bind another.
    QCOMPARE(arrivals.ports().size(), 1);
    QCOMPARE(*arrivals.ports().begin(), link.net.localPort());
    QCOMPARE(link.resolver->lookups().size(), lookupsWhileBound);
}

void NetworkLinkTest::noOwnReconnectWhenSwitchedOff()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    sim.setAnswerAck(false);
    Link link;
    const QString host = QStringLiteral("device.test");
    link.resolver->set(host, QAbstractSocket::IPv4Protocol, {QHostAddress::LocalHost});
    auto task = link.net.connect(host, sim.port());
    QTest::ignoreMessage(QtDebugMsg, "No msg received in 10s; disconnecting");
    // The drop comes at 11 s, and the remaining 3 s would hold several attempts if the link still
    // made its own.
    link.run(14000ms, 50ms);
    QCOMPARE(link.resolver->lookups().size(), 1);
    QCOMPARE(link.sockets->created, 1);
    QCOMPARE(link.net.localPort(), quint16(0));
}

void NetworkLinkTest::disconnectDuringLookupLeavesLinkIdle()
{
    Link link;
    QSignalSpy dropped(&link.net, &Network::dropped);
    // The resolver has no entry, so the attempt is still looking the name up when disconnect()
    // comes, and the port is not contacted.
    auto task = link.net.connect(QStringLiteral("device.test"), 9000);
    pump();
    link.net.disconnect();
    // The drop is announced although no socket was ever bound.
    QCOMPARE(dropped.count(), 1);
    QVERIFY(!link.net.attemptInProgress());

    // An answer that comes too late must not bring the attempt back to life.
    link.resolver->answer(0, {QHostAddress::LocalHost});
    const ConnectResult result = resultOf(task);
    // Ending by disconnect() is not a failure, so the task reports being superseded and carries no
    // error text.
    QCOMPARE(result.outcome, ConnectOutcome::superseded);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(link.sockets->created, 0);
    QVERIFY(!link.net.remoteAddress());
    QVERIFY(!link.net.attemptInProgress());
    QCOMPARE(link.net.localPort(), quint16(0));
}

// A name leaves the first attempt waiting, and the second overtakes it before it makes a socket. A
// literal address binds within connect(), so both attempts bind and two sockets are made.
void NetworkLinkTest::twoQuickConnectsLeaveOneSocket_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<ConnectOutcome>("firstOutcome");
    QTest::addColumn<int>("created");
    QTest::newRow("names being looked up") << "device.test" << ConnectOutcome::superseded << 1;
    QTest::newRow("literal addresses") << "127.0.0.1" << ConnectOutcome::bound << 2;
}

void NetworkLinkTest::twoQuickConnectsLeaveOneSocket()
{
    QFETCH(QString, host);
    QFETCH(ConnectOutcome, firstOutcome);
    QFETCH(int, created);

    DeviceSim sim;
    QVERIFY(sim.start());
    Link link;
    link.resolver->set(QStringLiteral("device.test"), QAbstractSocket::IPv4Protocol, {QHostAddress::LocalHost});
    Arrivals arrivals;
    arrivals.watch(sim, link);

    auto first = link.net.connect(host, sim.port());
    auto second = link.net.connect(host, sim.port());
    link.run(100ms);

    QCOMPARE(resultOf(first).outcome, firstOutcome);
    QCOMPARE(resultOf(second).outcome, ConnectOutcome::bound);
    // The attempt the link calls current must be the later one, whichever finished first.
    QCOMPARE(resultOf(second).attempt, link.net.currentAttempt());
    QCOMPARE(link.sockets->created, created);
    // However many were created, the first one's socket must be closed by now.
    QCOMPARE(link.sockets->open, 1);
    QVERIFY(link.net.isConnected());
    // Only the second socket ever spoke... or, for literals, the first said
    // "/sync" and was closed; either way the device now hears one port.
    QCOMPARE(arrivals.times(QStringLiteral("/sync")).size(), created);
    // The last message the device heard came from the socket that the link still holds.
    QCOMPARE(arrivals.entries.last().fromPort, link.net.localPort());
}

void NetworkLinkTest::bindsWithoutAddressReuse()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    auto clock = std::make_shared<FakeClock>();
    // Neither a resolver nor a socket factory is given: the literal address needs no lookup, and
    // the port check below shows that the link found a socket of its own.
    Network net(velto::NetworkServices{clock, nullptr, nullptr});
    auto task = net.connect(QStringLiteral("127.0.0.1"), sim.port());
    QVERIFY(net.localPort() != 0);

    // Had the link allowed reuse, a socket asking for it could share the port.
    QUdpSocket intruder;
    QVERIFY(!intruder.bind(QHostAddress::AnyIPv4, net.localPort(),
        QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    // The bind must fail because the port is taken, and not for some unrelated reason.
    QCOMPARE(intruder.error(), QAbstractSocket::AddressInUseError);
}

void NetworkLinkTest::realTimeHandshakeAgainstSimulator()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    sim.setAnswerAck(false);
    Network net;
    net.setAutoReconnect(false);
    QElapsedTimer clock;
    clock.start();
    auto task = net.connect(QStringLiteral("127.0.0.1"), sim.port());
    // On real time, on purpose: the repeats must come at their pace, never
    // sooner. A loaded machine runs a timer late, never early, so the upper
    // bounds only catch a repeat that waits a whole step more.
    QTRY_VERIFY_WITH_TIMEOUT(sim.receivedOn(QStringLiteral("/ack")).size() >= 2, velto::test::kSocketWaitMs);
    // No third repeat within its step.
    QTest::qWait(400);
    const auto syncs = sim.receivedOn(QStringLiteral("/sync"));
    const auto acks = sim.receivedOn(QStringLiteral("/ack"));
    QCOMPARE(syncs.size(), 1);
    QCOMPARE(acks.size(), 2);
    // A first message stamped late makes the gap look shorter than the real wait, so the lower
    // bounds sit a little under the 1000 ms step.
    const qint64 gap1 = acks[0].atMs - syncs[0].atMs;
    const qint64 gap2 = acks[1].atMs - acks[0].atMs;
    QVERIFY2(gap1 >= 950 && gap1 < 1900, qPrintable(QString::number(gap1)));
    QVERIFY2(gap2 >= 900 && gap2 < 1900, qPrintable(QString::number(gap2)));
    QVERIFY(!net.isConnected());

    sim.setAnswerAck(true);
    QTRY_VERIFY_WITH_TIMEOUT(net.isConnected(), velto::test::kSocketWaitMs);
    // The third repeat is the one that was answered. The next "/ack" would follow 3 s later, so
    // the count is still 3 here.
    QCOMPARE(sim.receivedOn(QStringLiteral("/ack")).size(), 3);
}

QTEST_GUILESS_MAIN(NetworkLinkTest)
#include "tst_network_link.moc"
