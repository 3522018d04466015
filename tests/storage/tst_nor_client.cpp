// The flash client against the device simulator over UDP on loopback:
// chunking, the CRC on the wire, tries and time-outs on a fake clock, the
// replies it accepts and refuses, late and lost replies, and the one queue
// that keeps two flash operations apart.
#include "app/link/osc_listener.h"
#include "app/link/osc_registry.h"
#include "app/formats/crc32.h"
#include "app/storage/nor_client.h"
#include "tests/support/flash_link.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using namespace velto;
using velto::sim::DeviceSim;
using velto::sim::SimMessage;
using velto::test::FlashLink;

namespace {

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    // The seed fixes the sequence, so a failing row can be run again with the same bytes.
    QRandomGenerator random(seed);
    QByteArray out(n, '\0');
    for (char& c : out)
        c = char(random.bounded(256));
    return out;
}

// The flash requests on `address` that reached the device, as "a,b" (a
// blob shows as its length).
QStringList requestsOn(const DeviceSim& sim, const QString& address)
{
    QStringList out;
    for (const SimMessage& m : sim.receivedOn(address)) {
        QStringList args;
        // A blob is reduced to its size to keep the expected lists readable; tests that care about
        // the content compare it separately.
        for (const QVariant& a : m.args)
            args << (a.typeId() == QMetaType::QByteArray ? QString::number(a.toByteArray().size()) : a.toString());
        out << args.join(QLatin1Char(','));
    }
    return out;
}

// Replies on `address` with `args` instead of the flash.
void answerWith(DeviceSim& sim, const QString& address, const QVariantList& args)
{
    // Returning false leaves the message to the other handlers, returning true claims it, so the
    // simulated flash does not answer as well. The captures are copies because the handler stays
    // in the simulator after this function returns.
    sim.addHandler(address, [address, args](DeviceSim& s, const SimMessage& m) {
        if (m.address != address)
            return false;
        s.reply(m, address, args);
        return true;
    });
}

// Requests on `address` get no reply.
void swallow(DeviceSim& sim, const QString& address)
{
    // Claims the message without replying. The simulator still records it, which is how the tests
    // count the tries.
    sim.addHandler(address, [address](DeviceSim&, const SimMessage& m) { return m.address == address; });
}

// How the device answers one request [k] on an ask address with [k].
enum class Answer {
    once,
    twiceInOneDatagram,     // a copy in the same batch as the reply
    lostOnce,               // the first try gets nothing
    lateWithTheSecondTry,   // the first try's answer comes with the second's
};

} // namespace

Q_DECLARE_METATYPE(Answer)

namespace {

// Answers the k-th request on `address` as `plan[(k - 1) % plan.size()]`
// says, straight from the simulator's socket.
void answerByPlan(DeviceSim& sim, const QString& address, const QList<Answer>& plan)
{
    // Tries are counted per request number, not in total, so a retry of one request does not shift
    // the plan for the next. The map is shared because copies of the handler must count together.
    auto tries = std::make_shared<QHash<int, int>>();
    sim.addHandler(address, [address, plan, tries](DeviceSim& s, const SimMessage& m) {
        if (m.address != address)
            return false;
        // The requests are numbered from 1, which the index below relies on. With a plan of two,
        // request 3 gets the first answer again.
        const int k = m.args.value(0).toInt();
        const int attempt = ++(*tries)[k];
        const QByteArray answer = sim::encodeWithLiblo(address, {k});
        switch (plan[(k - 1) % plan.size()]) {
        case Answer::once:
            s.sendRaw(m.from, m.fromPort, answer);
            break;
        case Answer::twiceInOneDatagram:
            // Both copies are in one datagram, so the second is still to be handled when the first
            // has already reached the asker's listener.
            s.sendRaw(m.from, m.fromPort, sim::bundleOf({answer, answer}));
            break;
        case Answer::lostOnce:
            if (attempt > 1)
                s.sendRaw(m.from, m.fromPort, answer);
            break;
        case Answer::lateWithTheSecondTry:
            // The first try stays silent, and the second gets two equal answers at once: its own
            // and the one that was held back.
            if (attempt > 1)
                s.sendRaw(m.from, m.fromPort, sim::bundleOf({answer, answer}));
            break;
        }
        return true;
    });
}

// Asks [1] to [count] in turn on `address`, the way a several-step
// operation does, with a second listener on the address for each request,
// added after the request's own and removed once its reply is in. Each
// reply must be the one asked for and must have reached that listener
// before the asker goes on. Gives what went wrong.
QCoro::Task<QStringList> askInTurn(NorClient nor, QString address, int count)
{
    // The parameters are taken by value: a coroutine outlives the call that made it, and
    // references to the caller's temporaries would be left dangling.
    QStringList wrong;
    for (int k = 1; k <= count; ++k) {
        const OscArgs request{k};
        // A QCoro task starts running when it is called, not when it is awaited. The request's own
        // listener is therefore in place before the watcher below is added.
        QCoro::Task<RequestResult<OscArgs>> asked = nor.call(address, request);
        auto heard = std::make_shared<QStringList>();
        // The watcher notes what it hears in a shared list that can be read after the reply has
        // come in.
        const OscListener watcher([heard](const OscArgs& args) { *heard << NorClient::printed(args); });
        OscRegistry::instance().registerListener(address, watcher);
        const RequestResult<OscArgs> answered = co_await std::move(asked);
        // A failed request is turned into empty arguments, so it is reported below as a wrong
        // reply and the loop goes on to the next number.
        const OscArgs reply = answered.ok() ? answered.value() : OscArgs();
        const QString expected = QStringLiteral("[%1]").arg(k);
        // If the asker resumed while a second copy of the previous reply was still to be
        // delivered, the new request could take that copy, and "request 2 got [1]" would show up
        // here.
        if (NorClient::printed(reply) != expected)
            wrong << QStringLiteral("request %1 got %2").arg(k).arg(NorClient::printed(reply));
        // The watcher was registered last. If the asker were resumed straight from its own
        // listener, the list would still be empty at this point.
        if (!heard->contains(expected))
            wrong << QStringLiteral("request %1 went on before its reply reached every listener").arg(k);
        // Without this the watchers would pile up, and the test's final count of listeners on the
        // address would not be 0.
        OscRegistry::instance().unregisterListener(address, watcher);
    }
    co_return wrong;
}

// Adds up the listeners on the four flash addresses. Tests expect 0 once an operation has ended,
// whether it succeeded or failed, since a listener left behind would go on hearing later replies.
int flashListeners()
{
    return FlashLink::listenersOn(fontAddresses::kNorRead) + FlashLink::listenersOn(fontAddresses::kNorErase)
        + FlashLink::listenersOn(fontAddresses::kNorWrite) + FlashLink::listenersOn(fontAddresses::kNorVerify);
}

} // namespace

class NorClientTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }
    // The queue is one shared instance, so an operation still in it would hold up the next test.
    // Checking here pins the failure on the test that left it.
    void cleanup() { QVERIFY(RequestQueue::instance().isIdle()); }

    void crcValues_data();
    void crcValues();
    void crcGoesOutSigned();
    void readChunks_data();
    void readChunks();
    void writeChunks_data();
    void writeChunks();
    void progressEndsAtOne();
    void timesOutAfterThreeTries_data();
    void timesOutAfterThreeTries();
    void lostChunkAfterSlowRepliesWaitsItsFullTime();
    void lateReplyIsNotTakenForTheNextChunk_data();
    void lateReplyIsNotTakenForTheNextChunk();
    void readReplies_data();
    void readReplies();
    void shortReadNeverClosesTheGap();
    void eraseReplies_data();
    void eraseReplies();
    void writeReplies_data();
    void writeReplies();
    void verifyReplies_data();
    void verifyReplies();
    void sendErrorPassesThrough();
    void lossyLinkStillExact_data();
    void lossyLinkStillExact();
    void flashOperationsTakeTurns();
    void failedOperationDoesNotBlockTheNext();
    void askerGoesOnOnceTheReplyIsHandled_data();
    void askerGoesOnOnceTheReplyIsHandled();
    void askerMayDropTheLinkOnItsReply();
};

void NorClientTest::crcValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("crc");
    QTest::addColumn<qint32>("wire");
    QTest::newRow("nothing") << QByteArray() << 0u << 0;
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits. As a signed 32-bit
    // number it is 3421780262 - 4294967296 = -873187034.
    QTest::newRow("\"123456789\"") << QByteArray("123456789") << 0xCBF43926u << -873187034;
    QTest::newRow("\"a\"") << QByteArray("a") << 0xE8B7BE43u << qint32(0xE8B7BE43u);
    QTest::newRow("896 zero bytes") << QByteArray(896, '\0') << crc32(QByteArray(896, '\0'))
                                    << signedCrc(crc32(QByteArray(896, '\0')));
}

void NorClientTest::crcValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, crc);
    QFETCH(qint32, wire);
    // The two forms are checked apart: the unsigned CRC itself, then the same 32 bits read as
    // signed.
    QCOMPARE(crc32(bytes), crc);
    QCOMPARE(signedCrc(crc32(bytes)), wire);
}

void NorClientTest::crcGoesOutSigned()
{
    FlashLink link;
    QVERIFY(link.connect());
    auto done = link.start(link.nor().writeBlob(0x1000, QByteArray("123456789")));
    QVERIFY(link.finish(done));
    QVERIFY(done->succeeded());
    const auto writes = link.sim.receivedOn(fontAddresses::kNorWrite);
    QCOMPARE(writes.size(), 1);
    // The arguments are the address, the CRC and the bytes. An OSC "i" is a signed 32-bit integer,
    // so a CRC with its top bit set has to go out as a negative number.
    QCOMPARE(writes[0].typeTags, QStringLiteral("iib"));
    QCOMPARE(writes[0].args[1].toInt(), -873187034);
    QCOMPARE(link.flash->bytes(0x1000, 9), QByteArray("123456789"));
}

void NorClientTest::readChunks_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("requests");
    // The addresses advance by the chunk size, 4096 + 896 = 4992 and then 5888, and the last
    // request asks only for the 208 bytes that are left.
    QTest::newRow("2000 = 896 + 896 + 208") << 2000 << QStringList{"4096,896", "4992,896", "5888,208"};
    QTest::newRow("896 = one") << 896 << QStringList{"4096,896"};
    QTest::newRow("897 = 896 + 1") << 897 << QStringList{"4096,896", "4992,1"};
    QTest::newRow("1 = one") << 1 << QStringList{"4096,1"};
    // Reading nothing succeeds with an empty result and sends no request.
    QTest::newRow("0 = none") << 0 << QStringList{};
}

void NorClientTest::readChunks()
{
    QFETCH(int, length);
    QFETCH(QStringList, requests);
    FlashLink link;
    QVERIFY(link.connect());
    const QByteArray data = randomBytes(length, 7);
    link.flash->setBytes(4096, data);

    auto read = link.start(link.nor().read(4096, length));
    QVERIFY(link.finish(read));
    QVERIFY(read->succeeded());
    QCOMPARE(*read->value, data);
    // Compared as an ordered list, so a chunk asked for twice, left out or out of turn fails even
    // when the bytes come out right.
    QCOMPARE(requestsOn(link.sim, fontAddresses::kNorRead), requests);
    for (const SimMessage& m : link.sim.receivedOn(fontAddresses::kNorRead))
        QCOMPARE(m.typeTags, QStringLiteral("ii"));
    QCOMPARE(flashListeners(), 0);
}

void NorClientTest::writeChunks_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("erase");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("verify");
    QTest::newRow("2000 = 896 + 896 + 208")
        << 2000 << "2000,8192" << QStringList{"8192,896", "9088,896", "9984,208"} << "8192,2000";
    // Erase has the length before the address, verify the address before the length; the expected
    // strings keep to that order.
    QTest::newRow("896 = one write") << 896 << "896,8192" << QStringList{"8192,896"} << "8192,896";
    QTest::newRow("897 = 896 + 1") << 897 << "897,8192" << QStringList{"8192,896", "9088,1"} << "8192,897";
    // The erase and the verify are sent even without data, and the CRC of no bytes is 0.
    QTest::newRow("0 = erase, no write, verify against 0") << 0 << "0,8192" << QStringList{} << "8192,0";
}

void NorClientTest::writeChunks()
{
    QFETCH(int, length);
    QFETCH(QString, erase);
    QFETCH(QStringList, writes);
    QFETCH(QString, verify);
    FlashLink link;
    QVERIFY(link.connect());
    const QByteArray data = randomBytes(length, 11);
    // Stale bytes that only an erase clears.
    link.flash->setBytes(8192, QByteArray(4096, '\x5a'));

    auto done = link.start(link.nor().writeBlob(8192, data));
    QVERIFY(link.finish(done));
    QVERIFY2(done->succeeded(), qPrintable(done->failure));
    QCOMPARE(requestsOn(link.sim, fontAddresses::kNorErase), QStringList{erase});
    QStringList chunks;
    // Taken from arguments 0 and 2 by hand because requestsOn would also print the CRC in between,
    // which depends on the random data.
    for (const SimMessage& m : link.sim.receivedOn(fontAddresses::kNorWrite))
        chunks << QStringLiteral("%1,%2").arg(m.args[0].toInt()).arg(m.args[2].toByteArray().size());
    QCOMPARE(chunks, writes);
    QCOMPARE(requestsOn(link.sim, fontAddresses::kNorVerify), QStringList{verify});
    // Read straight from the simulated flash, not through the client, so a mistake made alike in
    // writing and reading cannot cancel itself out.
    QCOMPARE(link.flash->bytes(8192, length), data);
    QCOMPARE(flashListeners(), 0);
}

void NorClientTest::progressEndsAtOne()
{
    FlashLink link;
    QVERIFY(link.connect());
    QList<double> steps;
    // The callback writes to `steps` by reference, so the list has to outlive the task; finish
    // below sees to that before the test goes on.
    auto done = link.start(link.nor().writeBlob(0x2000, randomBytes(2000, 3), [&steps](double p) { steps << p; }));
    QVERIFY(link.finish(done));
    QVERIFY(done->succeeded());
    // One call per acknowledged chunk, with the share of bytes written so far: 896, 1792 and 2000
    // of 2000.
    QCOMPARE(steps, (QList<double>{896.0 / 2000, 1792.0 / 2000, 1.0}));
    QVERIFY(steps.last() == 1.0);

    steps.clear();
    auto empty = link.start(link.nor().writeBlob(0x2000, {}, [&steps](double p) { steps << p; }));
    QVERIFY(link.finish(empty));
    QVERIFY(empty->succeeded());
    // With no chunks there is no call at all, not even one with 1.0. A caller that waits for 1.0
    // must not rely on it for an empty blob.
    QVERIFY(steps.isEmpty());
}

void NorClientTest::timesOutAfterThreeTries_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("silent");
    QTest::addColumn<int>("totalMs");
    QTest::newRow("read: 3 x 3 s") << "read" << fontAddresses::kNorRead << 9000;
    // Erase and verify get 10 s per try, while reads, chunk writes and plain calls get 3 s.
    QTest::newRow("erase: 3 x 10 s") << "write" << fontAddresses::kNorErase << 30000;
    QTest::newRow("write chunk: 3 x 3 s") << "write" << fontAddresses::kNorWrite << 9000;
    QTest::newRow("verify: 3 x 10 s") << "write" << fontAddresses::kNorVerify << 30000;
    QTest::newRow("query: 3 x 3 s") << "call" << QStringLiteral("/assets/fonts/count") << 9000;
}

void NorClientTest::timesOutAfterThreeTries()
{
    QFETCH(QString, operation);
    QFETCH(QString, silent);
    QFETCH(int, totalMs);
    FlashLink link;
    QVERIFY(link.connect());
    swallow(link.sim, silent);

    // The three operations give different result types. The read and the call are wrapped in small
    // coroutines that drop the value, so that one outcome type fits them all.
    std::shared_ptr<test::TaskOutcome<test::Nothing>> outcome;
    if (operation == QLatin1String("read"))
        outcome = link.start([](NorClient nor) -> QCoro::Task<RequestResult<void>> {
            // `nor` is a parameter and not a capture: the lambda is a temporary that ends with the
            // statement, while parameters are copied into the coroutine's frame.
            const RequestResult<QByteArray> read = co_await nor.read(0, 100);
            if (!read)
                co_return read.failure();
            co_return {};
        }(link.nor()));
    else if (operation == QLatin1String("write"))
        outcome = link.start(link.nor().writeBlob(0x3000, QByteArray(100, 'x')));
    else
        outcome = link.start([](NorClient nor) -> QCoro::Task<RequestResult<void>> {
            const RequestResult<OscArgs> called = co_await nor.call(QStringLiteral("/assets/fonts/count"), {});
            if (!called)
                co_return called.failure();
            co_return {};
        }(link.nor()));

    // The clock is read only after the first request has reached the device. In the write rows the
    // steps before the silent one are answered first, so the time counts from the silent step.
    QVERIFY(link.waitForRequests(silent, 1));
    const auto mark = link.clock->now();
    // Stops 250 ms before the end. With 3 s per try the requests went out at 0, 3000 and 6000 ms,
    // so all three have been sent and the last is still waiting at 8750 ms.
    link.advance(std::chrono::milliseconds(totalMs - 250));
    QCOMPARE(link.sim.receivedOn(silent).size(), 3);
    QVERIFY(!outcome->done);
    // The tries share one listener; adding one per try would make this 3.
    QCOMPARE(link.listenersOn(silent), 1);

    // The third try has to run its full time too before the operation gives up.
    link.advance(250ms);
    QVERIFY(outcome->done);
    QCOMPARE(link.msSince(mark), qint64(totalMs));
    QVERIFY(outcome->timedOut);
    QCOMPARE(outcome->failure, QStringLiteral("TimeoutException: no reply to ") + silent);
    // The count is still 3: giving up does not send once more.
    QCOMPARE(link.sim.receivedOn(silent).size(), 3);
    QCOMPARE(link.listenersOn(silent), 0);
}

void NorClientTest::lostChunkAfterSlowRepliesWaitsItsFullTime()
{
    // A device that answers a second late: by the time the third chunk's
    // request is lost, time has moved on since the first; its next try
    // still comes a full 3 s after it was sent, not 3 s after the first.
    FlashLink link;
    QVERIFY(link.connect());
    // The delay runs on the test's clock, so a reply is held until the test advances it and the
    // times below are exact.
    link.sim.setDelayClock(link.clock);
    link.sim.setDelayMs(1000);
    const QByteArray data = randomBytes(3 * NorClient::kChunkSize, 9);
    int requests = 0;
    link.sim.addHandler(fontAddresses::kNorRead, [&requests, data](DeviceSim& s, const SimMessage& m) {
        if (m.address != fontAddresses::kNorRead)
            return false;
        // Counts requests, not chunks: chunks 1 and 2 are answered at once, so the third request
        // is the first try for chunk 3, and its retry, the fourth, gets an answer.
        if (++requests == 3)
            return true;  // the third chunk's first try is lost
        const int at = m.args.value(0).toInt();
        const int n = m.args.value(1).toInt();
        s.reply(m, fontAddresses::kNorRead, {at, n, data.mid(at, n)});
        return true;
    });

    const auto outcome = link.start(link.nor().read(0, data.size()));
    // Waits for each request to arrive before moving the clock. The three reach the device at 0,
    // 1000 and 2000 ms; advancing too early would start a chunk's time at the wrong moment.
    QVERIFY(link.waitForRequests(fontAddresses::kNorRead, 1));
    link.advance(1000ms);
    QVERIFY(link.waitForRequests(fontAddresses::kNorRead, 2));
    link.advance(1000ms);
    QVERIFY(link.waitForRequests(fontAddresses::kNorRead, 3));
    const auto lost = link.clock->now();

    // The clock now stands at 4750 ms. A time-out counted from the first request would have run
    // out at 3000 ms and shown a fourth request here.
    link.advance(2750ms);
    QCOMPARE(link.sim.receivedOn(fontAddresses::kNorRead).size(), 3);
    link.advance(250ms);
    QVERIFY(link.waitForRequests(fontAddresses::kNorRead, 4));
    QCOMPARE(link.msSince(lost), qint64(3000));
    // Requests three and four are the same: the retry asks for the lost chunk alone, at 2 x 896 =
    // 1792, and does not start the read again.
    QCOMPARE(requestsOn(link.sim, fontAddresses::kNorRead).mid(2),
             (QStringList{QStringLiteral("1792,896"), QStringLiteral("1792,896")}));

    QVERIFY(link.finish(outcome));
    QVERIFY2(outcome->succeeded(), qPrintable(outcome->failure));
    QCOMPARE(*outcome->value, data);
    QCOMPARE(flashListeners(), 0);
}

void NorClientTest::lateReplyIsNotTakenForTheNextChunk_data()
{
    QTest::addColumn<bool>("writing");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

void NorClientTest::lateReplyIsNotTakenForTheNextChunk()
{
    QFETCH(bool, writing);
    FlashLink link;
    QVERIFY(link.connect());
    // Three chunks, at 65536, 66432 and 67328. Random content makes the first chunk's bytes wrong
    // for the second, so taking the stale reply would spoil the data.
    const QByteArray data = randomBytes(2000, 5);
    const QString address = writing ? fontAddresses::kNorWrite : fontAddresses::kNorRead;
    const QString verb = writing ? QStringLiteral("write") : QStringLiteral("read");
    if (!writing)
        link.flash->setBytes(0x10000, data);
    // The reply to the first try of chunk 0 comes only once chunk 1 was asked for.
    link.flash->faults().lateReplies = 1;
    link.flash->faults().lateBy = 2;
    // Limits the late reply to the operation under test; when writing, the erase and verify
    // replies come on time.
    link.flash->faults().lateVerb = verb;

    std::shared_ptr<test::TaskOutcome<QByteArray>> outcome;
    if (writing) {
        // The write is wrapped to give an empty array, so both branches share one outcome type.
        // The client and the data are passed by value to live in the coroutine's frame.
        outcome = link.start([](NorClient nor, QByteArray bytes) -> QCoro::Task<RequestResult<QByteArray>> {
            const RequestResult<void> written = co_await nor.writeBlob(0x10000, bytes);
            if (!written)
                co_return written.failure();
            co_return QByteArray();
        }(link.nor(), data));
    } else {
        outcome = link.start(link.nor().read(0x10000, data.size()));
    }
    QVERIFY(link.waitForRequests(address, 1));
    // Lets the first try run out, which brings on the second request for chunk 0.
    link.advance(3000ms);
    QVERIFY(link.finish(outcome));
    QVERIFY2(outcome->succeeded(), qPrintable(outcome->failure));

    // The stale answer for 65536 really reached the link while it waited for 66432.
    const QStringList sent = link.flash->sentReplies().filter(verb + QLatin1Char(' '));
    // Chunk 0 is answered twice, once for the second try and once late, before the answer for
    // 66432 goes out. Without this check the test could pass with no stale reply at all.
    QCOMPARE(sent.mid(0, 3), (QStringList{verb + " 65536", verb + " 65536", verb + " 66432"}));
    if (writing)
        QCOMPARE(link.flash->bytes(0x10000, data.size()), data);
    else
        QCOMPARE(*outcome->value, data);
    QCOMPARE(flashListeners(), 0);
}

void NorClientTest::readReplies_data()
{
    QTest::addColumn<QVariantList>("reply");
    QTest::addColumn<QString>("failure");
    // The start of the expected error, not the whole: where the bytes are printed, the column
    // stops after the first few.
    QTest::addColumn<int>("taken");
    const QByteArray full(896, 'r');
    QTest::newRow("whole chunk") << QVariantList{0, 896, full} << QString() << 896;
    // Surplus bytes are cut off, not refused: the count field is right and the blob holds at least
    // as much as it says.
    QTest::newRow("longer blob: first 896 taken") << QVariantList{0, 896, QByteArray(1000, 'r')} << QString() << 896;
    QTest::newRow("two arguments") << QVariantList{0, 896} << "Exception: NOR read failed at 0: [0, 896]" << 0;
    QTest::newRow("count 100 of 896")
        << QVariantList{0, 100, QByteArray(100, '\x01')} << "Exception: NOR read failed at 0: [0, 100, [1, 1" << 0;
    QTest::newRow("count 896, blob of 2") << QVariantList{0, 896, QByteArray(2, '\x02')}
                                          << "Exception: NOR read failed at 0: [0, 896, [2, 2]]" << 0;
    // 114 is the byte value of 'r', the first of the blob's bytes as the message prints them.
    QTest::newRow("negative count") << QVariantList{0, -1, full} << "Exception: NOR read failed at 0: [0, -1, [114"
                                    << 0;
    QTest::newRow("text for bytes") << QVariantList{0, 896, QStringLiteral("abc")}
                                    << "Exception: NOR read failed at 0: [0, 896, abc]" << 0;
}

void NorClientTest::readReplies()
{
    QFETCH(QVariantList, reply);
    QFETCH(QString, failure);
    QFETCH(int, taken);
    FlashLink link;
    QVERIFY(link.connect());
    answerWith(link.sim, fontAddresses::kNorRead, reply);

    auto read = link.start(link.nor().read(0, 896));
    QVERIFY(link.finish(read));
    if (failure.isEmpty()) {
        QVERIFY(read->succeeded());
        QCOMPARE(read->value->size(), taken);
    } else {
        QVERIFY2(read->failure.startsWith(failure), qPrintable(read->failure));
        // A reply with the right address but a bad shape ends the read at once; it is not ignored
        // until the time runs out.
        QVERIFY(!read->timedOut);
    }
    // One request in the failing rows as well: a refused reply is not tried again, only a missing
    // one is.
    QCOMPARE(link.sim.receivedOn(fontAddresses::kNorRead).size(), 1);
    QCOMPARE(flashListeners(), 0);
}

void NorClientTest::shortReadNeverClosesTheGap()
{
    FlashLink link;
    QVERIFY(link.connect());
    // The simulator now answers with 100 bytes where 896 were asked for. Joining such a piece to
    // the next chunk would move what follows to the wrong place.
    link.flash->faults().shortRead = 100;
    auto read = link.start(link.nor().read(0x4000, 2000));
    QVERIFY(link.finish(read));
    QVERIFY(read->failure.startsWith(QStringLiteral("Exception: NOR read failed at 16384: [16384, 100, [")));
    // No request for the next chunk.
    QCOMPARE(requestsOn(link.sim, fontAddresses::kNorRead), QStringList{"16384,896"});
}

void NorClientTest::eraseReplies_data()
{
    QTest::addColumn<QVariantList>("reply");
    QTest::addColumn<QString>("failure");
    // The device may erase more than was asked for, so a count of at least the length is accepted.
    QTest::newRow("4096 for 100") << QVariantList{4096} << QString();
    QTest::newRow("100 for 100") << QVariantList{100} << QString();
    QTest::newRow("99 for 100") << QVariantList{99} << "Exception: erase failed: [99]";
    QTest::newRow("empty") << QVariantList{} << "Exception: erase failed: []";
    QTest::newRow("text") << QVariantList{QStringLiteral("4096")} << "Exception: erase failed: [4096]";
    // The count has to arrive as an integer. A real of the same value is refused, unlike the
    // status in a write reply, where 0.0 is accepted.
    QTest::newRow("real") << QVariantList{4096.0} << "Exception: erase failed: [4096.0]";
}

void NorClientTest::eraseReplies()
{
    QFETCH(QVariantList, reply);
    QFETCH(QString, failure);
    FlashLink link;
    QVERIFY(link.connect());
    answerWith(link.sim, fontAddresses::kNorErase, reply);

    auto done = link.start(link.nor().writeBlob(0x5000, QByteArray(100, 'e')));
    QVERIFY(link.finish(done));
    // The same comparison serves the good rows, where both texts are empty.
    QCOMPARE(done->failure, failure);
    QCOMPARE(done->succeeded(), failure.isEmpty());
    // A refused erase writes nothing.
    QCOMPARE(link.sim.receivedOn(fontAddresses::kNorWrite).isEmpty(), !failure.isEmpty());
    QCOMPARE(flashListeners(), 0);
}

void NorClientTest::writeReplies_data()
{
    QTest::addColumn<QVariantList>("reply");
    QTest::addColumn<QString>("failure");
    QTest::newRow("[address, 0]") << QVariantList{8192, 0} << QString();
    QTest::newRow("[address, 0.0]") << QVariantList{8192, 0.0} << QString();
    // The second argument is a status, and anything but zero stops the operation. The address in
    // front is what ties the reply to its chunk: one that names another chunk is passed over, and
    // the wait goes on until the tries run out.
    QTest::newRow("[address, 1]") << QVariantList{8192, 1} << "Exception: write failed at 8192: [8192, 1]";
    QTest::newRow("[address]") << QVariantList{8192} << "Exception: write failed at 8192: [8192]";
    QTest::newRow("another chunk's address is no reply")
        << QVariantList{9088, 0} << "TimeoutException: no reply to /assets/fonts/nor/write";
}

void NorClientTest::writeReplies()
{
    QFETCH(QVariantList, reply);
    QFETCH(QString, failure);
    FlashLink link;
    QVERIFY(link.connect());
    answerWith(link.sim, fontAddresses::kNorWrite, reply);
    // What the overridden write does not store, the verify must not miss.
    const QByteArray data(100, '\xff');

    // The handler acknowledges writes without storing them. Erased NOR flash reads as 0xFF, so
    // this data still matches at the verify.
    auto done = link.start(link.nor().writeBlob(8192, data));
    QVERIFY(link.finish(done));
    QCOMPARE(done->failure, failure);
    // The verify is requested only after the chunk was accepted; a failed write ends the operation
    // before it.
    QCOMPARE(link.sim.receivedOn(fontAddresses::kNorVerify).isEmpty(), !failure.isEmpty());
    QCOMPARE(flashListeners(), 0);
}

void NorClientTest::verifyReplies_data()
{
    QTest::addColumn<QVariantList>("reply");
    QTest::addColumn<QString>("failure");
    // The signed form of 0xCBF43926, the CRC of the nine bytes the test writes. The error texts
    // show the expected value as unsigned hex instead.
    QTest::newRow("negative int32") << QVariantList{-873187034} << QString();
    QTest::newRow("another CRC") << QVariantList{0} << "Exception: verify failed: [0] vs cbf43926";
    QTest::newRow("real") << QVariantList{1.5} << "Exception: verify failed: [1.5] vs cbf43926";
    QTest::newRow("empty") << QVariantList{} << "Exception: verify failed: [] vs cbf43926";
}

void NorClientTest::verifyReplies()
{
    QFETCH(QVariantList, reply);
    QFETCH(QString, failure);
    FlashLink link;
    QVERIFY(link.connect());
    // Only the verify reply is replaced. The erase and the write run on the simulated flash, so a
    // failure can come from this reply alone.
    answerWith(link.sim, fontAddresses::kNorVerify, reply);

    auto done = link.start(link.nor().writeBlob(0x6000, QByteArray("123456789")));
    QVERIFY(link.finish(done));
    QCOMPARE(done->failure, failure);
    QCOMPARE(done->succeeded(), failure.isEmpty());
}

void NorClientTest::sendErrorPassesThrough()
{
    FlashLink link;
    QVERIFY(link.connect());
    // A default-made OscArg cannot be put into a message, so the request fails while it is being
    // built.
    auto call = link.start(link.nor().call(QStringLiteral("/assets/fonts/entry"), {OscArg()}));
    QVERIFY(link.finish(call));
    QVERIFY(!call->error);
    QCOMPARE(call->reason, std::optional(RequestError::notBuildable));
    // Not a time-out: the caller hears the build error as it is, at once.
    QVERIFY(!call->timedOut);
    QVERIFY(!call->failure.isEmpty());
    QVERIFY(!call->failure.startsWith(QLatin1String("TimeoutException")));
    // The failure leaves no listener behind, although no reply or time-out came to end the wait.
    QCOMPARE(link.listenersOn(QStringLiteral("/assets/fonts/entry")), 0);
    QVERIFY(link.sim.receivedOn(QStringLiteral("/assets/fonts/entry")).isEmpty());
}

void NorClientTest::lossyLinkStillExact_data()
{
    QTest::addColumn<double>("drop");
    QTest::addColumn<double>("duplicate");
    QTest::addColumn<double>("reorder");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("10 % lost") << 0.1 << 0.0 << 0.0 << 1u;
    QTest::newRow("10 % duplicated") << 0.0 << 0.1 << 0.0 << 2u;
    QTest::newRow("10 % reordered") << 0.0 << 0.0 << 0.1 << 3u;
    // The faults are tried one by one first, then together, so a failing row points to the kind
    // that causes it.
    QTest::newRow("10 % of each") << 0.1 << 0.1 << 0.1 << 4u;
}

void NorClientTest::lossyLinkStillExact()
{
    QFETCH(double, drop);
    QFETCH(double, duplicate);
    QFETCH(double, reorder);
    QFETCH(quint32, seed);
    FlashLink link;
    QVERIFY(link.connect());
    // Half the loss on the way there, half on the way back.
    link.sim.setDropShare(drop / 2);
    // Fixes the random choices of the flash's faults, so the row loses and repeats the same
    // replies for the same requests. Losing 5 % each way fails about 1 - 0.95 x 0.95, or 10 %, of
    // the exchanges.
    link.flash->setSeed(seed);
    link.flash->faults().drop = drop / 2;
    link.flash->faults().duplicate = duplicate;
    link.flash->faults().reorder = reorder;
    // 49152 bytes make 55 chunks, the last of them short, which gives each kind of fault many
    // chances to strike.
    const QByteArray data = randomBytes(48 * 1024, seed);

    auto written = link.start(link.nor().writeBlob(0x20000, data));
    QVERIFY(link.finish(written));
    QVERIFY2(written->succeeded(), qPrintable(written->failure));
    QCOMPARE(link.flash->bytes(0x20000, data.size()), data);
    // Lost or repeated messages must not lead to a chunk whose bytes and CRC disagree.
    QCOMPARE(link.flash->crcRefusals(), 0);

    // The faults stay on, so the read back has to cope with them as well.
    auto read = link.start(link.nor().read(0x20000, data.size()));
    QVERIFY(link.finish(read));
    QVERIFY2(read->succeeded(), qPrintable(read->failure));
    QVERIFY(*read->value == data);
    QCOMPARE(flashListeners(), 0);
}

void NorClientTest::flashOperationsTakeTurns()
{
    FlashLink link;
    QVERIFY(link.connect());
    link.flash->setBytes(0x30000, QByteArray(1000, 'q'));
    auto written = link.start(link.nor().writeBlob(0x40000, randomBytes(2000, 9)));
    auto read = link.start(link.nor().read(0x30000, 1000));
    // Both count as pending from the start, the one that runs and the one that waits.
    QCOMPARE(RequestQueue::instance().pending(), 2);
    QVERIFY(link.finish(written));
    QVERIFY(link.finish(read));
    QVERIFY(written->succeeded() && read->succeeded());
    QCOMPARE(*read->value, QByteArray(1000, 'q'));

    // The read began only after the write had been verified.
    QStringList order;
    // Goes through the device's whole record instead of one address at a time, as the order across
    // addresses is the point here.
    for (const SimMessage& m : link.sim.received())
        if (m.address.startsWith(QLatin1String("/assets/fonts/nor/")))
            order << m.address.mid(18);
    // 2000 bytes take three writes and 1000 bytes two reads, 896 + 104. A read among the writes
    // would mean that the two operations had overlapped.
    QCOMPARE(order, (QStringList{"erase", "write", "write", "write", "verify", "read", "read"}));
}

void NorClientTest::failedOperationDoesNotBlockTheNext()
{
    FlashLink link;
    QVERIFY(link.connect());
    // 99 is one less than the 100 bytes asked for, so the erase is refused and the write ends
    // there.
    answerWith(link.sim, fontAddresses::kNorErase, {99});
    auto written = link.start(link.nor().writeBlob(0x40000, QByteArray(100, 'w')));
    auto read = link.start(link.nor().read(0, 16));
    // Waiting for the read is enough: it was queued second and cannot start before the write has
    // ended.
    QVERIFY(link.finish(read));
    QCOMPARE(written->failure, QStringLiteral("Exception: erase failed: [99]"));
    QVERIFY(read->succeeded());
    // The simulator's flash holds a font store at address 0, so these four bytes show that the
    // read really reached it.
    QCOMPARE(read->value->left(4), QByteArray("VETF"));
    QVERIFY(RequestQueue::instance().isIdle());
}

void NorClientTest::askerGoesOnOnceTheReplyIsHandled_data()
{
    QTest::addColumn<QList<Answer>>("plan");
    // How many numbers are asked for, not how many messages are sent. It has to be a multiple of
    // the plan's length for the count of retries to come out.
    QTest::addColumn<int>("requests");
    QTest::newRow("each answered once") << QList<Answer>{Answer::once} << 8;
    QTest::newRow("each answered twice in one datagram") << QList<Answer>{Answer::twiceInOneDatagram} << 8;
    QTest::newRow("every other one lost on its first try") << QList<Answer>{Answer::once, Answer::lostOnce} << 12;
    QTest::newRow("every other first try answered late, with the second")
        << QList<Answer>{Answer::lateWithTheSecondTry, Answer::once} << 12;
    QTest::newRow("all of these in turn")
        << QList<Answer>{Answer::twiceInOneDatagram, Answer::lostOnce, Answer::once, Answer::lateWithTheSecondTry}
        << 16;
}

void NorClientTest::askerGoesOnOnceTheReplyIsHandled()
{
    QFETCH(QList<Answer>, plan);
    QFETCH(int, requests);
    const QString address = QStringLiteral("/assets/presets/ask");
    FlashLink link;
    QVERIFY(link.connect());
    answerByPlan(link.sim, address, plan);

    // The sequence runs as one exclusive operation. The lambda is no coroutine itself: it copies
    // its captures into the arguments of askInTurn, which keeps them in its own frame.
    auto asked = link.start(link.nor().exclusive(
        [address, requests](NorClient& held) { return askInTurn(held, address, requests); }));
    QVERIFY(link.finish(asked));
    QVERIFY2(asked->succeeded(), qPrintable(asked->failure));
    QVERIFY2(asked->value->isEmpty(), qPrintable(asked->value->join(QStringLiteral("; "))));
    const auto triedTwice = [](Answer a) { return a == Answer::lostOnce || a == Answer::lateWithTheSecondTry; };
    // Whole rounds of the plan times the answers in it that need a second try. For the last row
    // that is 16 / 4 x 2 = 8 retries, so 24 messages in all.
    const int retries = requests / int(plan.size()) * int(std::count_if(plan.begin(), plan.end(), triedTwice));
    // A duplicate must not cause a request, and an answer must not be missed: either would change
    // this number even if the replies looked right.
    QCOMPARE(link.sim.receivedOn(address).size(), requests + retries);
    QCOMPARE(link.listenersOn(address), 0);
}

void NorClientTest::askerMayDropTheLinkOnItsReply()
{
    const QString address = QStringLiteral("/assets/presets/ask");
    FlashLink link;
    QVERIFY(link.connect());
    answerByPlan(link.sim, address, {Answer::twiceInOneDatagram});

    // The asker goes on inside the link's read handler, once the datagram
    // is handled; the link it drops is the one reading, and the next
    // request finds none.
    auto asked = link.start([](NorClient nor, Network* network, QString at) -> QCoro::Task<RequestResult<QString>> {
        // Named: g++ 12 cannot keep a braced list alive across co_await.
        const OscArgs one{1};
        const OscArgs two{2};
        const RequestResult<OscArgs> first = co_await nor.call(at, one);
        // Runs while the second copy in the datagram belongs to a reply already taken. The link
        // must bear being dropped from inside its own handling of a message.
        network->disconnect();
        const RequestResult<OscArgs> second = co_await nor.call(at, two);
        if (!second)
            co_return second.failure();
        co_return NorClient::printed(first.value());
    }(link.nor(), &link.network, address));
    QVERIFY(link.finish(asked));
    // Without a link the second request ends like one that was not answered, as a time-out naming
    // the address, not as a different kind of error.
    QVERIFY(asked->timedOut);
    QCOMPARE(asked->failure, QStringLiteral("TimeoutException: no reply to ") + address);
    // The device saw the first request alone; the second found no link to go out on.
    QCOMPARE(link.sim.receivedOn(address).size(), 1);
    QCOMPARE(link.listenersOn(address), 0);
}

QTEST_GUILESS_MAIN(NorClientTest)
#include "tst_nor_client.moc"
