// The device requests over UDP on loopback against the simulator, on a fake
// clock: which reply an ask takes (late, lost and retried, for another
// index), when it gives up, the queue turn that keeps two asks on one
// address apart, and a query whose answer goes to the address's listeners.
#include "app/link/device_requests.h"
#include "app/link/osc_listener.h"
#include "app/link/osc_registry.h"
#include "tests/support/flash_link.h"
#include "tests/support/log_capture.h"

#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace velto;
using velto::sim::DeviceSim;
using velto::sim::SimMessage;
using velto::test::ConsoleCapture;
using velto::test::FlashLink;

namespace {

const QString kAddress = QStringLiteral("/test/ask");
constexpr std::chrono::milliseconds kTimeout{3000};

// The device hears requests on kAddress and answers only as the test says.
void holdRequests(DeviceSim& sim)
{
    sim.addHandler(kAddress, [](DeviceSim&, const SimMessage& m) { return m.address == kAddress; });
}

// The first argument of each request that reached the device.
QList<int> asked(const DeviceSim& sim)
{
    QList<int> out;
    for (const SimMessage& m : sim.receivedOn(kAddress))
        out << m.args.value(0).toInt();
    return out;
}

// A reply's first argument; -1 for no reply.
int firstOf(const std::optional<OscArgs>& reply)
{
    return reply && !reply->isEmpty() && reply->at(0).isInt() ? int(reply->at(0).toInt()) : -1;
}

using Replies = QList<QList<int>>;

} // namespace

class DeviceRequestsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }
    void cleanup() { QVERIFY(RequestQueue::instance().isIdle()); }

    void askTakesItsReply_data();
    void askTakesItsReply();
    void twoAsksOnOneAddressTakeTurns();
    void queryAnswerReachesListeners();
    void askWithoutLinkEndsAtOnce_data();
    void askWithoutLinkEndsAtOnce();
    void seriesAsksInTurnOnOneListener();
};

void DeviceRequestsTest::askTakesItsReply_data()
{
    QTest::addColumn<int>("tries");
    QTest::addColumn<int>("index");              // -1: any reply fits
    QTest::addColumn<Replies>("replies");        // what the device sends for each try, in turn
    QTest::addColumn<int>("replyAfterMs");       // fake time between a request and its replies
    QTest::addColumn<int>("expected");           // the reply's first argument; -1 for none
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("elapsedMs");          // fake time the ask took, at least

    QTest::newRow("answered at once") << 1 << -1 << Replies{{7}} << 0 << 7 << 1 << 0;
    QTest::newRow("late, inside its time-out") << 1 << -1 << Replies{{7}} << 2500 << 7 << 1 << 2500;
    QTest::newRow("late, past its time-out: the next try takes it")
        << 2 << -1 << Replies{{7}, {}} << 3500 << 7 << 2 << 3500;
    QTest::newRow("lost once, then retried") << 3 << -1 << Replies{{}, {7}} << 0 << 7 << 2 << 3000;
    QTest::newRow("reply for another index ignored, its own in the same try")
        << 1 << 7 << Replies{{6, 7}} << 0 << 7 << 1 << 0;
    QTest::newRow("reply for another index ignored, its own with the next try")
        << 2 << 7 << Replies{{6}, {7}} << 0 << 7 << 2 << 3000;
    QTest::newRow("only replies for another index: times out") << 1 << 7 << Replies{{6, 8}} << 0 << -1 << 1 << 3000;
    QTest::newRow("silent device: every try times out") << 3 << -1 << Replies{} << 0 << -1 << 3 << 9000;
}

void DeviceRequestsTest::askTakesItsReply()
{
    QFETCH(int, tries);
    QFETCH(int, index);
    QFETCH(Replies, replies);
    QFETCH(int, replyAfterMs);
    QFETCH(int, expected);
    QFETCH(int, requests);
    QFETCH(int, elapsedMs);

    FlashLink link;
    holdRequests(link.sim);
    QVERIFY(link.connect());
    const auto mark = link.clock->now();
    const std::optional<qint64> fits = index < 0 ? std::nullopt : std::optional<qint64>(index);
    const OscArgs request{7};
    auto out = link.start(DeviceRequests(&link.network).ask({kAddress, request, kTimeout, tries, fits}));

    for (qsizetype k = 0; k < replies.size(); ++k) {
        QVERIFY(link.drive([&] { return out->done || link.sim.receivedOn(kAddress).size() > k; }));
        if (out->done)
            break;
        const SimMessage m = link.sim.receivedOn(kAddress).at(k);
        link.advance(std::chrono::milliseconds(replyAfterMs));
        for (int v : replies[k])
            link.sim.reply(m, kAddress, {v});
    }
    QVERIFY(link.finish(out));

    QVERIFY(!out->error);
    QCOMPARE(firstOf(out->value), expected);
    // Running out is a time-out that names the address, the text a flash
    // failure shows.
    QCOMPARE(out->failure, expected < 0 ? QStringLiteral("TimeoutException: no reply to ") + kAddress : QString());
    QCOMPARE(asked(link.sim), QList<int>(requests, 7));
    QVERIFY2(link.msSince(mark) >= elapsedMs, qPrintable(QString::number(link.msSince(mark))));
    // A time-out is the tries' time-outs and no more.
    if (expected < 0)
        QVERIFY(link.msSince(mark) < elapsedMs + 250);
    QCOMPARE(FlashLink::listenersOn(kAddress), 0);
}

// Two asks on one address at once: the second is not sent before the first
// has its reply, so neither takes the other's.
void DeviceRequestsTest::twoAsksOnOneAddressTakeTurns()
{
    FlashLink link;
    holdRequests(link.sim);
    QVERIFY(link.connect());
    const DeviceRequests requests(&link.network);
    const OscArgs one{1};
    const OscArgs two{2};
    auto first = link.start(requests.ask({kAddress, one, kTimeout, 1, {}}));
    auto second = link.start(requests.ask({kAddress, two, kTimeout, 1, {}}));

    QVERIFY(link.waitForRequests(kAddress, 1));
    link.pump();
    QCOMPARE(asked(link.sim), QList<int>{1});
    QCOMPARE(RequestQueue::instance().pending(), 2);

    link.sim.reply(link.sim.receivedOn(kAddress).at(0), kAddress, {1});
    QVERIFY(link.waitForRequests(kAddress, 2));
    QVERIFY(first->done);
    link.sim.reply(link.sim.receivedOn(kAddress).at(1), kAddress, {2});
    QVERIFY(link.finish(second));

    QCOMPARE(firstOf(first->value), 1);
    QCOMPARE(firstOf(second->value), 2);
    QCOMPARE(asked(link.sim), (QList<int>{1, 2}));
}

// A query waits for nothing and takes no turn; its answer reaches whoever
// listens on the address.
void DeviceRequestsTest::queryAnswerReachesListeners()
{
    FlashLink link;
    link.sim.setValue(kAddress, {5});
    QVERIFY(link.connect());
    auto heard = std::make_shared<QList<int>>();
    OscRegistry::instance().registerAddress(kAddress);
    const OscListener listener([heard](const OscArgs& args) { *heard << firstOf(args); });
    OscRegistry::instance().registerListener(kAddress, listener);

    QVERIFY(DeviceRequests(&link.network).query(kAddress));
    QVERIFY(RequestQueue::instance().isIdle());
    QVERIFY(link.drive([&] { return !heard->isEmpty(); }, 10s));
    QCOMPARE(*heard, QList<int>{5});
    QCOMPARE(link.sim.receivedOn(kAddress).size(), 1);
    OscRegistry::instance().unregisterListener(kAddress, listener);
}

void DeviceRequestsTest::askWithoutLinkEndsAtOnce_data()
{
    QTest::addColumn<int>("tries");
    QTest::newRow("one try") << 1;
    QTest::newRow("three tries") << 3;
}

// With the link gone nothing can answer and there is no link's clock to
// wait on: each try says so and the ask times out straight away.
void DeviceRequestsTest::askWithoutLinkEndsAtOnce()
{
    QFETCH(int, tries);
    FlashLink link;
    QPointer<Network> gone;
    const ConsoleCapture console;
    auto out = link.start(DeviceRequests(gone).ask({kAddress, {7}, kTimeout, tries, {}}));
    link.pump();

    QVERIFY(out->done);
    QVERIFY(out->timedOut);
    QCOMPARE(out->failure, QStringLiteral("TimeoutException: no reply to ") + kAddress);
    QCOMPARE(console.count(QStringLiteral("Not connected")), tries);
    QCOMPARE(FlashLink::listenersOn(kAddress), 0);
}

// Asks of one series, each for its own index: each takes its own reply,
// whatever came late for the one before or twice for itself, and retries
// as a lone ask does; one listener serves them all and goes with the series.
void DeviceRequestsTest::seriesAsksInTurnOnOneListener()
{
    FlashLink link;
    holdRequests(link.sim);
    QVERIFY(link.connect());
    const auto job = [](DeviceRequests requests) -> QCoro::Task<QList<int>> {
        const std::unique_ptr<ReplySeries> series = requests.series(kAddress, kTimeout, 2);
        QList<int> got;
        for (int i = 1; i <= 3; ++i) {
            OscArgs request{i};
            OscReplyFilter naming = replyNaming(i);
            const RequestResult<OscArgs> reply = co_await series->ask(std::move(request), std::move(naming));
            got << (reply ? firstOf(reply.value()) : -1);
        }
        co_return got;
    };
    auto out = link.start(DeviceRequests(&link.network).exclusive(job));

    // What the device sends for each request in turn; the third is lost and
    // its ask's second try answered.
    const Replies replies{{1, 1}, {1, 2}, {}, {3}};
    for (qsizetype k = 0; k < replies.size(); ++k) {
        QVERIFY(link.waitForRequests(kAddress, int(k) + 1));
        QCOMPARE(FlashLink::listenersOn(kAddress), 1);
        const SimMessage m = link.sim.receivedOn(kAddress).at(k);
        if (replies[k].isEmpty())
            link.advance(kTimeout);
        for (int v : replies[k])
            link.sim.reply(m, kAddress, {v});
    }
    QVERIFY(link.finish(out));

    QVERIFY(!out->error);
    QCOMPARE(*out->value, (QList<int>{1, 2, 3}));
    QCOMPARE(asked(link.sim), (QList<int>{1, 2, 3, 3}));
    QCOMPARE(FlashLink::listenersOn(kAddress), 0);
}

QTEST_GUILESS_MAIN(DeviceRequestsTest)
#include "tst_device_requests.moc"
