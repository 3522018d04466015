// The connect attempts on scripted sockets, a scripted resolver and a fake
// clock: what is refused before an attempt, a literal address, the lookup
// from IPv4 to IPv6 with its 2 s limit, a bind that fails, the newer attempt
// that overtakes, and the link's own reconnect.
#include "app/link/connect_attempts.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_socket.h"

#include <QCoreApplication>
#include <QHash>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;
using velto::ConnectAttempts;
using velto::ConnectOutcome;
using velto::ConnectResult;
using velto::LinkPeer;
using velto::test::FakeClock;
using velto::test::ScriptedSocket;

namespace {

using Family = QAbstractSocket::NetworkLayerProtocol;

// Lookups wait until the test answers them, in order.
class ScriptedResolver final : public velto::HostResolver {
public:
    // One recorded request. The callback stays in the entry after an answer or an abort, so a test
    // can still deliver an answer that comes too late.
    struct Lookup {
        QString host;
        Family family;
        Done done;
        bool aborted = false;
    };
    int lookup(const QString& host, Family family, Done done) override
    {
        // The id handed back is the entry's index, which holds because entries are never removed:
        // the first lookup is 0, the one after it 1.
        lookups.append(Lookup{host, family, std::move(done)});
        return int(lookups.size()) - 1;
    }
    // Only marks the entry and calls nothing back, so a test can tell a lookup that was given up
    // from one that was answered.
    void abort(int id) override { lookups[id].aborted = true; }
    void answer(int id, const QList<QHostAddress>& addresses)
    {
        // Called through a copy, because the callback may start the next lookup before it returns.
        // That appends to the list and can move its entries while the stored callback is still
        // running.
        const Done done = lookups[id].done;
        done(addresses);
    }
    QList<Lookup> lookups;
};

// Attempts over scripted sockets; each step the link is told of is noted.
struct Attempts {
    FakeClock clock;
    LinkPeer peer;
    std::shared_ptr<ScriptedResolver> resolver = std::make_shared<ScriptedResolver>();
    // Read each time a socket is made, so a test has to set it before it calls connect().
    bool bindOk = true;
    int sockets = 0;
    QStringList steps;
    std::function<void()> onStarted;
    // Declared after the members its initializer uses, since members are built in declaration
    // order. It is also destroyed first, while the clock, the peer and the step list still exist.
    ConnectAttempts attempts{peer, clock, resolver,
        [this] {
            auto s = std::make_unique<ScriptedSocket>();
            s->bindOk = bindOk;
            ++sockets;
            return s;
        },
        velto::ConnectSteps{
            .started =
                [this](quint64 a, bool user) {
                    // The suffix tells the two kinds of attempt apart: "started 1 by the user"
                    // against "started 2" for one the link made itself.
                    steps << QStringLiteral("started %1").arg(a) + (user ? QStringLiteral(" by the user") : QString());
                    // The hook is emptied before it runs. It may call connect() again, which comes
                    // back to this step, and a hook still set would then start attempts without
                    // end.
                    if (onStarted)
                        std::exchange(onStarted, {})();
                },
            .dropOld = [this] { steps << QStringLiteral("drop old"); },
            .bound = [this](quint64 a) { steps << QStringLiteral("bound %1").arg(a); },
            .userFailed = [this](quint64 a, const QString& e) { steps << QStringLiteral("failed %1: %2").arg(a).arg(e); },
        }};
};

// Lets queued events run once, then takes the result. A task that is still waiting yields a failed
// result with a text of its own, so the test fails on a comparison instead of hanging in
// waitFor().
ConnectResult resultOf(QCoro::Task<ConnectResult>& task)
{
    QCoreApplication::processEvents();
    if (!task.isReady())
        return ConnectResult{0, ConnectOutcome::failed, QStringLiteral("<still running>")};
    return QCoro::waitFor(task);
}

const QHostAddress kV4(QStringLiteral("192.168.1.20"));
const QHostAddress kV6(QStringLiteral("fd00::20"));

} // namespace

class ConnectAttemptsTest : public QObject {
    Q_OBJECT
private slots:
    // Blanks alone and dots alone both count as an empty host. The ports are the values just
    // outside 1 to 65535; 65536 must be refused as an int, as it would wrap to 0 in a quint16.
    void refusedBeforeAnAttempt_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty host") << "  " << 9000 << "Host is empty";
        QTest::newRow("only dots") << "..." << 9000 << "Host is empty";
        QTest::newRow("port 0") << "10.0.0.1" << 0 << "Invalid port: 0";
        QTest::newRow("port 65536") << "10.0.0.1" << 65536 << "Invalid port: 65536";
    }
    void refusedBeforeAnAttempt()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, error);
        Attempts a;
        auto task = a.attempts.connect(host, port, true);
        const ConnectResult r = resultOf(task);
        // Attempt 0 means that no number was given out; the first real attempt is 1.
        QCOMPARE(r.attempt, quint64(0));
        QCOMPARE(r.error, error);
        QCOMPARE(a.attempts.current(), quint64(0));
        QVERIFY(a.steps.isEmpty());
        QCOMPARE(a.sockets, 0);
    }

    void literalAddressBindsAtOnce()
    {
        Attempts a;
        auto task = a.attempts.connect(QStringLiteral(" 10.0.0.1. "), 9000, true);
        // Checked before any event is processed: for a literal address, every step up to the bind
        // happens inside connect() itself.
        QCOMPARE(a.steps, (QStringList{"started 1 by the user", "drop old", "bound 1"}));
        QVERIFY(!a.attempts.inProgress());
        QCOMPARE(a.peer.address.value_or(QHostAddress()), QHostAddress(QStringLiteral("10.0.0.1")));
        QCOMPARE(a.peer.port.value_or(0), quint16(9000));
        QVERIFY(a.peer.socket);
        QCOMPARE(a.attempts.lastHost(), QStringLiteral("10.0.0.1"));
        QCOMPARE(resultOf(task).outcome, ConnectOutcome::bound);
        QVERIFY(a.resolver->lookups.isEmpty());
    }

    // IPv4 first, then IPv6, each with 2 s; silence counts as nothing found.
    void lookup_data()
    {
        QTest::addColumn<int>("v4");  // 0 nothing found, 1 an address, 2 no answer
        QTest::addColumn<int>("v6");
        QTest::addColumn<QString>("bound");  // empty: failed
        QTest::newRow("IPv4 found") << 1 << 2 << kV4.toString();
        QTest::newRow("IPv6 after nothing on IPv4") << 0 << 1 << kV6.toString();
        QTest::newRow("IPv6 after IPv4 is silent") << 2 << 1 << kV6.toString();
        QTest::newRow("nothing on either") << 0 << 0 << QString();
        QTest::newRow("both silent") << 2 << 2 << QString();
    }
    void lookup()
    {
        QFETCH(int, v4);
        QFETCH(int, v6);
        QFETCH(QString, bound);
        Attempts a;
        auto task = a.attempts.connect(QStringLiteral("velto.local"), 9000, true);
        QVERIFY(a.attempts.inProgress());
        // Plays one outcome for a lookup. Silence is the fake clock moved on by the whole 2 s
        // limit, so the test itself does not wait.
        const auto answer = [&](int id, int how, const QHostAddress& address) {
            if (how == 2)
                a.clock.advance(2s);
            else
                a.resolver->answer(id, how == 1 ? QList<QHostAddress>{address} : QList<QHostAddress>{});
        };
        answer(0, v4, kV4);
        // An IPv6 lookup exists only if IPv4 gave no address. With v4 = 2 and v6 = 1, the clock
        // moves 2 s, lookup 0 is aborted, lookup 1 is asked for IPv6 and answers fd00::20, which
        // is bound.
        if (v4 != 1) {
            QCOMPARE(a.resolver->lookups.size(), 2);
            QCOMPARE(a.resolver->lookups[1].family, QAbstractSocket::IPv6Protocol);
            // Only a lookup that ran into the limit is aborted; one that answered with an empty
            // list has already ended.
            QCOMPARE(a.resolver->lookups[0].aborted, v4 == 2);
            answer(1, v6, kV6);
        }
        QVERIFY(!a.attempts.inProgress());
        const ConnectResult r = resultOf(task);
        if (bound.isEmpty()) {
            QCOMPARE(r.outcome, ConnectOutcome::failed);
            QCOMPARE(r.error, QStringLiteral("No IP address found for velto.local"));
            QCOMPARE(a.steps.last(), QStringLiteral("failed 1: No IP address found for velto.local"));
            QVERIFY(!a.peer.socket);
        } else {
            QCOMPARE(r.outcome, ConnectOutcome::bound);
            QCOMPARE(a.peer.address->toString(), bound);
        }
        // A late answer changes nothing.
        a.resolver->answer(0, {QHostAddress(QStringLiteral("10.9.9.9"))});
        // Still one socket after a success and none after a failure, so the late address opened
        // nothing.
        QCOMPARE(a.sockets, bound.isEmpty() ? 0 : 1);
    }

    // The device's address stays known; only the user hears of the failure.
    void bindFails_data()
    {
        QTest::addColumn<bool>("user");
        QTest::newRow("user's attempt") << true;
        QTest::newRow("the link's own") << false;
    }
    void bindFails()
    {
        QFETCH(bool, user);
        Attempts a;
        a.bindOk = false;
        auto task = a.attempts.connect(QStringLiteral("10.0.0.1"), 9000, user);
        const ConnectResult r = resultOf(task);
        QCOMPARE(r.outcome, ConnectOutcome::failed);
        QCOMPARE(r.error, QStringLiteral("Network unreachable"));
        // The result carries the error in both rows; the step that reports a failure is noted only
        // for the user's attempt.
        QCOMPARE(a.steps.contains(QStringLiteral("failed 1: Network unreachable")), user);
        QVERIFY(!a.peer.socket);
        QCOMPARE(a.peer.address.value_or(QHostAddress()), QHostAddress(QStringLiteral("10.0.0.1")));
        QVERIFY(!a.attempts.inProgress());
    }

    void newerAttemptOvertakes_data()
    {
        QTest::addColumn<bool>("byDisconnect");
        QTest::newRow("a newer connect") << false;
        QTest::newRow("a disconnect") << true;
    }
    void newerAttemptOvertakes()
    {
        QFETCH(bool, byDisconnect);
        Attempts a;
        // Stays waiting on lookup 0, which gives the next call something to overtake.
        auto first = a.attempts.connect(QStringLiteral("old.local"), 9000, true);
        std::optional<QCoro::Task<ConnectResult>> second;
        if (byDisconnect)
            a.attempts.supersede();
        else
            second.emplace(a.attempts.connect(QStringLiteral("10.0.0.2"), 9000, true));
        // The answer reaches the overtaken attempt, which must end as superseded without opening a
        // socket.
        a.resolver->answer(0, {kV4});
        const ConnectResult r = resultOf(first);
        QCOMPARE(r.attempt, quint64(1));
        QCOMPARE(r.outcome, ConnectOutcome::superseded);
        // A disconnect uses up a number just as a connect does, so the count is 2 in both rows.
        QCOMPARE(a.attempts.current(), quint64(2));
        QCOMPARE(a.sockets, byDisconnect ? 0 : 1);
        if (second)
            QCOMPARE(resultOf(*second).attempt, quint64(2));
    }

    // A listener of the start connects elsewhere: the first attempt keeps
    // nothing and drops nothing.
    void listenerOvertakesAtTheStart()
    {
        Attempts a;
        std::optional<QCoro::Task<ConnectResult>> inner;
        // Runs inside the started step of attempt 1, so attempt 2 is complete before attempt 1
        // goes on.
        a.onStarted = [&] { inner.emplace(a.attempts.connect(QStringLiteral("10.0.0.2"), 9001, true)); };
        auto outer = a.attempts.connect(QStringLiteral("10.0.0.1"), 9000, true);
        // "drop old" appears once, from attempt 2. A second one after "bound 2" would mean that
        // attempt 1 had dropped the newer socket.
        QCOMPARE(a.steps, (QStringList{"started 1 by the user", "started 2 by the user", "drop old", "bound 2"}));
        QCOMPARE(resultOf(outer).outcome, ConnectOutcome::superseded);
        QCOMPARE(resultOf(*inner).outcome, ConnectOutcome::bound);
        QCOMPARE(a.peer.port.value_or(0), quint16(9001));
    }

    // Every second to the last host and port while there is no socket, as
    // the link's own attempt; it asks for "/sync" once.
    void reconnect()
    {
        Attempts a;
        auto task = a.attempts.connect(QStringLiteral("10.0.0.1"), 9000, true);
        // Stands for a lost link: the socket goes, while the last host and port stay known to the
        // attempts.
        a.peer.socket.reset();
        a.steps.clear();
        a.attempts.scheduleReconnect();
        // Stops 1 ms short of the second, so that the next step shows the exact moment of the
        // tick.
        a.clock.advance(999ms);
        QVERIFY(a.steps.isEmpty());
        a.clock.advance(1ms);
        QCOMPARE(a.steps, (QStringList{"started 2", "drop old", "bound 2"}));
        // Taking the flag clears it, hence true and then false.
        QVERIFY(a.attempts.takeSyncPending());
        QVERIFY(!a.attempts.takeSyncPending());
        // With a socket, the next ticks do nothing.
        a.clock.advance(3s);
        QCOMPARE(a.attempts.current(), quint64(2));
        // Stopped before the socket is removed; a tick that found no socket would start attempt 3.
        a.attempts.stopReconnect();
        a.peer.socket.reset();
        a.clock.advance(3s);
        QCOMPARE(a.attempts.current(), quint64(2));
        // Turned off, nothing is scheduled.
        a.attempts.setAutoReconnect(false);
        a.attempts.scheduleReconnect();
        a.clock.advance(3s);
        QCOMPARE(a.attempts.current(), quint64(2));
    }
};

// Needs no display, but still creates the QCoreApplication whose events resultOf() processes.
QTEST_GUILESS_MAIN(ConnectAttemptsTest)
#include "tst_connect_attempts.moc"
