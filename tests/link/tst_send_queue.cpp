// The link's way out on a scripted socket and a fake clock: what skips the
// 33 ms wait, what waits and leaves together, the deferred writes and their
// failures, what the queue forgets, and the log's pace.
#include "app/link/send_queue.h"
#include "app/formats/osc_bundle.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_socket.h"

#include <QTest>

using namespace std::chrono_literals;
using velto::OscArg;
using velto::OscArgs;
using velto::RequestError;
using velto::SendQueue;
using velto::test::ConsoleCapture;
using velto::test::FakeClock;
using velto::test::LogCapture;
using velto::test::oscBytes;
using velto::test::ScriptedPeer;
using velto::test::ScriptedSocket;

namespace {

// A queue on a scripted peer whose first flush has already run, so the next
// queued message waits for the interval.
struct QueueOnPeer {
    // The order matters: the queue is built from the peer and the clock, so both must come before
    // it, and they are destroyed after it.
    FakeClock clock;
    ScriptedPeer scripted;
    SendQueue queue{scripted.peer, clock};
    ScriptedSocket& socket = *scripted.socket;

    QueueOnPeer()
    {
        (void)queue.send(QStringLiteral("/warm"), {1}, false);
        // Drops the warm-up datagram, so that tests count only what they send themselves.
        socket.written.clear();
    }
};

// The addresses of a written datagram, a bundle's in order.
QStringList addressesIn(const QByteArray& datagram)
{
    QStringList out;
    const auto read = [&out](QByteArrayView bytes) {
        auto m = velto::OscMessageView::parse(bytes);
        // Bytes that don't parse still take a place in the list, so a broken element shows up in
        // the comparison instead of going missing.
        out << (m ? m.value().address() : QStringLiteral("<bad>"));
    };
    if (!velto::isOscBundle(datagram)) {
        read(datagram);
        return out;
    }
    for (const QByteArrayView element : velto::splitOscBundle(datagram))
        read(element);
    return out;
}

} // namespace

class SendQueueTest : public QObject {
    Q_OBJECT
private slots:
    void whatLeavesAtOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<OscArgs>("args");
        QTest::addColumn<bool>("immediate");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("a value waits") << "/send/1/x" << OscArgs{0.5} << false << false;
        QTest::newRow("text waits") << "/send/1/name" << OscArgs{QStringLiteral("a")} << false << false;
        QTest::newRow("a value asked at once") << "/send/1/x" << OscArgs{0.5} << true << true;
        QTest::newRow("/sync") << "/sync" << OscArgs{} << false << true;
        QTest::newRow("/ack") << "/ack" << OscArgs{} << false << true;
        QTest::newRow("/firmware…") << "/firmware/chunk" << OscArgs{7} << false << true;
        // A blob argument is enough to skip the wait, even though the caller didn't ask for it.
        QTest::newRow("a blob") << "/nor/write" << OscArgs{OscArg(QByteArray("\x01\x02", 2))} << false << true;
    }
    void whatLeavesAtOnce()
    {
        QFETCH(QString, address);
        QFETCH(OscArgs, args);
        QFETCH(bool, immediate);
        QFETCH(bool, atOnce);
        QueueOnPeer q;
        QVERIFY(q.queue.send(address, args, immediate).ok());
        // The clock hasn't moved yet, so whatever is written by now has left from within send().
        QCOMPARE(q.socket.written.size(), atOnce ? 1 : 0);
        q.clock.advance(33ms);
        // One datagram in every row: a waiting message has now gone out, and one that left at once
        // isn't sent again by the flush.
        QCOMPARE(q.socket.written.size(), 1);
        // A single waiting message travels bare, byte for byte as encoded on its own, with no
        // bundle around it.
        QCOMPARE(q.socket.written.first(), oscBytes(address, args));
    }

    void waitingMessagesLeaveTogether_data()
    {
        QTest::addColumn<int>("messages");
        QTest::addColumn<QList<int>>("perDatagram");
        QTest::newRow("one alone, as a message") << 1 << QList<int>{1};
        QTest::newRow("three, one bundle") << 3 << QList<int>{3};
        // 60 bytes each: 23 fill a bundle of at most 1400 bytes.
        QTest::newRow("forty, two bundles") << 40 << QList<int>{23, 17};
    }
    void waitingMessagesLeaveTogether()
    {
        QFETCH(int, messages);
        QFETCH(QList<int>, perDatagram);
        QueueOnPeer q;
        QStringList sent;
        for (int i = 0; i < messages; ++i) {
            // The padding to three digits keeps every message the same size. The 17 characters of
            // address take 20 bytes with terminator and padding, the type tags 4 and the 30
            // characters of text 32, which makes 56, or 60 with the size in front of a bundle
            // element. After the bundle's 16-byte header, 23 of them come to 1396 bytes and a 24th
            // would make 1456.
            const QString address = QStringLiteral("/send/1/value/%1").arg(i, 3, 10, QLatin1Char('0'));
            sent << address;
            QVERIFY(q.queue.send(address, {QString(30, u'x')}, false).ok());
        }
        // One millisecond short of the interval, to pin the flush to exactly 33 ms after the
        // warm-up message.
        q.clock.advance(32ms);
        QVERIFY(q.socket.written.isEmpty());
        q.clock.advance(1ms);
        QList<int> counts;
        QStringList arrived;
        for (const QByteArray& d : std::as_const(q.socket.written)) {
            QVERIFY(d.size() <= 1400);
            counts << int(addressesIn(d).size());
            arrived << addressesIn(d);
        }
        QCOMPARE(counts, perDatagram);
        // The order has to hold across datagrams as well: the second bundle carries on where the
        // first one stopped.
        QCOMPARE(arrived, sent);
        QCOMPARE(velto::isOscBundle(q.socket.written.first()), messages > 1);
    }

    void unbuildableIsTheCallersFault_data()
    {
        QTest::addColumn<bool>("immediate");
        QTest::newRow("queued") << false;
        QTest::newRow("at once") << true;
    }
    void unbuildableIsTheCallersFault()
    {
        QFETCH(bool, immediate);
        QueueOnPeer q;
        // OSC addresses start with a slash, so this can't be encoded. The caller must learn of it
        // from send() even when the message would only have waited, because nobody is there to be
        // told at the flush.
        const auto result = q.queue.send(QStringLiteral("no slash"), {1}, immediate);
        QCOMPARE(result.reason(), RequestError::notBuildable);
        q.clock.advance(33ms);
        QVERIFY(q.socket.written.isEmpty());
    }

    // A datagram the socket cannot take now waits for its write event, and
    // keeps the order; a failure forgets every waiting one.
    void deferredWrites()
    {
        QueueOnPeer q;
        // One entry for each write attempt: both sends find the socket busy. That still counts as
        // ok for the caller, as the datagrams are kept.
        q.socket.script = {ScriptedSocket::Write::none, ScriptedSocket::Write::none};
        QVERIFY(q.queue.send(QStringLiteral("/a"), {1}, true).ok());
        QVERIFY(q.queue.send(QStringLiteral("/b"), {2}, true).ok());
        QVERIFY(q.socket.writeEvents);
        QVERIFY(q.socket.written.isEmpty());
        // The write event itself can be in vain. The datagram is then kept, still ahead of the
        // next one, so "/a" goes out before "/b" in the end.
        q.socket.script = {ScriptedSocket::Write::none};
        q.queue.onWritable(&q.socket);
        QVERIFY(q.socket.written.isEmpty());
        q.queue.onWritable(&q.socket);
        q.queue.onWritable(&q.socket);
        QCOMPARE(q.socket.written, (QList<QByteArray>{oscBytes("/a", {1}), oscBytes("/b", {2})}));
        // Write events are wanted only while something waits; a socket that can take data would
        // otherwise keep reporting it for nothing.
        QVERIFY(!q.socket.writeEvents);
    }

    void failedWriteForgetsTheWaiting_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("line");
        QTest::newRow("socket error") << int(ScriptedSocket::Write::error) << "Deferred OSC send failed: Network unreachable";
        QTest::newRow("system error") << int(ScriptedSocket::Write::osError) << "Deferred send OSError: ";
        QTest::newRow("other error") << int(ScriptedSocket::Write::otherError) << "Deferred send failed: strange failure";
    }
    void failedWriteForgetsTheWaiting()
    {
        QFETCH(int, failure);
        QFETCH(QString, line);
        QueueOnPeer q;
        ConsoleCapture console;
        // The first two entries put both sends off, and the third is what the write event runs
        // into.
        q.socket.script = {ScriptedSocket::Write::none, ScriptedSocket::Write::none, ScriptedSocket::Write(failure)};
        QVERIFY(q.queue.send(QStringLiteral("/a"), {1}, true).ok());
        QVERIFY(q.queue.send(QStringLiteral("/b"), {2}, true).ok());
        q.queue.onWritable(&q.socket);
        QCOMPARE(console.count(line), 1);
        QVERIFY(!q.socket.writeEvents);
        // The failure met a single write, yet "/b" is gone as well: another event finds nothing
        // left to send.
        q.queue.onWritable(&q.socket);
        QVERIFY(q.socket.written.isEmpty());
    }

    // The link dropped or starts anew: nothing queued or waiting goes out,
    // and another socket's write event writes nothing.
    void clearForgetsWhatWaits()
    {
        QueueOnPeer q;
        // Puts one message in each place where something can wait: "/deferred" was turned down by
        // the socket, while "/queued" is held for the interval. clear() has to empty both.
        q.socket.script = {ScriptedSocket::Write::none};
        QVERIFY(q.queue.send(QStringLiteral("/deferred"), {1}, true).ok());
        QVERIFY(q.queue.send(QStringLiteral("/queued"), {2}, false).ok());
        ScriptedSocket other;
        // The event names a socket that isn't the peer's, so the waiting datagram must not be
        // written to it.
        q.queue.onWritable(&other);
        QVERIFY(other.written.isEmpty());
        q.queue.clear();
        // Long enough for a flush that was already scheduled to come due and find nothing.
        q.clock.advance(100ms);
        q.queue.onWritable(&q.socket);
        QVERIFY(q.socket.written.isEmpty());
        // The next message after a clear leaves at once.
        QVERIFY(q.queue.send(QStringLiteral("/next"), {3}, false).ok());
        QCOMPARE(q.socket.written, QList<QByteArray>{oscBytes("/next", {3})});
    }

    void refusedWhenTheSocketFails()
    {
        QueueOnPeer q;
        // Unlike a busy socket, an error on a direct write is reported to the caller, and so is a
        // peer that has no socket at all.
        q.socket.script = {ScriptedSocket::Write::error};
        const auto result = q.queue.send(QStringLiteral("/a"), {1}, true);
        QCOMPARE(result.reason(), RequestError::refused);
        q.scripted.peer.socket.reset();
        QCOMPARE(q.queue.send(QStringLiteral("/a"), {1}, true).reason(), RequestError::refused);
    }

    // The log shows the newest message once per 50 ms; the handshake, the
    // flash and blobs stay out of it.
    void logKeepsPace()
    {
        QueueOnPeer q;
        // Moves past the log interval that the warm-up message may have started, so the first
        // value below can show at once.
        q.clock.advance(50ms);
        LogCapture log;
        for (int i = 1; i <= 5; ++i)
            (void)q.queue.send(QStringLiteral("/send/1/x"), {i}, false);
        (void)q.queue.send(QStringLiteral("/ack"), {}, false);
        (void)q.queue.send(QStringLiteral("/nor/read"), {1}, true);
        (void)q.queue.send(QStringLiteral("/x"), {OscArg(QByteArray("b"))}, false);
        // Only value 1 is shown so far. 2 to 5 fall within the same interval, and the last three
        // messages are kept out by their address or their blob.
        QCOMPARE(log.rows.size(), 1);
        QCOMPARE(log.rows.last().address, QStringLiteral("/send/1/x"));
        q.clock.advance(50ms);
        QCOMPARE(log.rows.size(), 2);
        QCOMPARE(log.rows.last().address, QStringLiteral("/send/1/x"));
        // The interval ends with the newest value: 5 is shown, while 2, 3 and 4 never appear.
        QCOMPARE(log.rows.last().argsText, QStringLiteral("5"));
        q.clock.advance(200ms);
        // Once the newest value has been shown there is nothing left to log, so time alone adds no
        // row.
        QCOMPARE(log.rows.size(), 2);
    }

    // A message sent at once goes out exactly as encoded on its own,
    // whatever was sent at once before it.
    void eachMessageAtOnceIsWhole_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QList<OscArgs>>("argLists");
        // Each row changes something else between sends: the numbers, the address, the argument
        // types or their count. Anything left over from the message before would show up in the
        // bytes.
        const QString read = QStringLiteral("/assets/fonts/nor/read");
        QTest::newRow("one address, new numbers")
            << QStringList{read, read, read} << QList<OscArgs>{{0, 896}, {896, 896}, {1792, 100}};
        QTest::newRow("another address between")
            << QStringList{"/a", "/bb", "/a"} << QList<OscArgs>{{1, 2}, {3, 4}, {5, 6}};
        QTest::newRow("as many arguments, one of them text")
            << QStringList{"/a", "/a", "/a"} << QList<OscArgs>{{1, 2}, {1, QStringLiteral("x")}, {3, 4}};
        QTest::newRow("fewer numbers, then as many again")
            << QStringList{"/a", "/a", "/a"} << QList<OscArgs>{{1, 2}, {3}, {4, 5}};
        QTest::newRow("a real in place of a number")
            << QStringList{"/a", "/a", "/a"} << QList<OscArgs>{{1}, {0.5}, {2}};
        QTest::newRow("no arguments, then one")
            << QStringList{"/a", "/a", "/a"} << QList<OscArgs>{{}, {}, {7}};
        // The low 32 bits of 0x100000002 are just 2, so a value cut down to 32 bits would go out
        // looking like an ordinary number.
        QTest::newRow("negative and past 32 bits")
            << QStringList{"/a", "/a", "/a"} << QList<OscArgs>{{1}, {-1}, {qint64(0x100000002)}};
        // The empty address fails in the middle, and the message after it must come out as if that
        // attempt had not been made.
        QTest::newRow("a message that cannot be built between")
            << QStringList{"/a", "", "/a"} << QList<OscArgs>{{1}, {2}, {3}};
    }
    void eachMessageAtOnceIsWhole()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QList<OscArgs>, argLists);
        QueueOnPeer q;
        QList<QByteArray> expected;
        for (qsizetype i = 0; i < addresses.size(); ++i) {
            // Only a message that can't be encoded counts as not built; the check below ties that
            // to the row's empty address.
            const bool built = q.queue.send(addresses[i], argLists[i], true).reason() != RequestError::notBuildable;
            QCOMPARE(built, !addresses[i].isEmpty());
            if (built)
                expected << oscBytes(addresses[i], argLists[i]);
        }
        QCOMPARE(q.socket.written, expected);
    }

    // A write left for later keeps the bytes it had when the next message,
    // on the same address, is written over the storage they came from.
    void deferredWriteKeepsItsBytes()
    {
        QueueOnPeer q;
        // Only the first send is turned down. The second goes straight out, so a waiting datagram
        // doesn't hold back later ones sent at once.
        q.socket.script = {ScriptedSocket::Write::none};
        QVERIFY(q.queue.send(QStringLiteral("/a"), {1, 2}, true).ok());
        QVERIFY(q.queue.send(QStringLiteral("/a"), {3, 4}, true).ok());
        q.queue.onWritable(&q.socket);
        // {3, 4} comes first because it was written directly, then {1, 2} from the write event.
        // Had the waiting datagram shared its storage, {3, 4} would appear twice.
        QCOMPARE(q.socket.written, (QList<QByteArray>{oscBytes(QStringLiteral("/a"), {3, 4}),
                                                      oscBytes(QStringLiteral("/a"), {1, 2})}));
    }

    // Whether a message is logged follows its own address, however many
    // sends on another address came before it.
    void logFollowsEachAddress_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("logged");
        const QString flash = QStringLiteral("/assets/fonts/nor/read");
        const QString value = QStringLiteral("/send/1/x");
        QTest::newRow("flash, then a value") << QStringList{flash, flash, value} << QStringList{value};
        // The value is expected twice although its address and argument are the same both times: a
        // repeat is logged like any other message.
        QTest::newRow("a value, then flash, then the value")
            << QStringList{value, flash, value} << QStringList{value, value};
        QTest::newRow("the handshake between values")
            << QStringList{value, QStringLiteral("/ack"), value} << QStringList{value, value};
        QTest::newRow("firmware after a value")
            << QStringList{value, QStringLiteral("/firmware/chunk")} << QStringList{value};
        QTest::newRow("two values in turn") << QStringList{value, QStringLiteral("/send/2/y"), value}
                                            << QStringList{value, QStringLiteral("/send/2/y"), value};
        QTest::newRow("only flash") << QStringList{flash, flash} << QStringList{};
    }
    void logFollowsEachAddress()
    {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, logged);
        QueueOnPeer q;
        LogCapture log;
        for (const QString& address : sent) {
            // Each in a log interval of its own, so each logged one shows.
            q.clock.advance(50ms);
            (void)q.queue.send(address, {1}, true);
        }
        // Gives a row that was held back for the log's pace the time to appear before the rows are
        // counted.
        q.clock.advance(50ms);
        QStringList shown;
        for (const auto& row : log.rows)
            shown << row.address;
        QCOMPARE(shown, logged);
    }

    // Whole segments decide, and their case counts: "lut" followed by "Y". Empty segments are
    // passed over, so doubled or trailing slashes change nothing, while "xlut" or "y" is a
    // different address.
    void deviceOnlyAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("deviceOnly");
        QTest::newRow("the luma curve") << "/send/1/lut/Y" << true;
        QTest::newRow("with trailing slashes") << "/send/1/lut/Y//" << true;
        QTest::newRow("empty segments between") << "/send/1/lut//Y" << true;
        QTest::newRow("a colour curve") << "/send/1/lut/R" << false;
        QTest::newRow("lower-case y") << "/send/1/lut/y" << false;
        QTest::newRow("Y alone") << "/send/1/Y" << false;
        QTest::newRow("lut inside a segment") << "/send/1/xlut/Y" << false;
    }
    void deviceOnlyAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, deviceOnly);
        QCOMPARE(SendQueue::deviceOnly(address), deviceOnly);
    }
};

QTEST_GUILESS_MAIN(SendQueueTest)
#include "tst_send_queue.moc"
