// What the link sends and how it reads, against the device simulator over
// real UDP on loopback: refusals, the 33 ms queue, bundles of at most 1400
// bytes, what bypasses the queue, the sent-message log, the drain passes and
// the receive errors, a stream read whole and in order at a frame's pace.
// Short sends are driven through a scripted socket.
#include "app/link/network.h"
#include "app/formats/osc_bundle.h"
#include "app/link/frame_tick.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_registry.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_socket.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <deque>
#include <numeric>
#include <system_error>

using namespace std::chrono_literals;
using velto::Network;
using velto::OscArg;
using velto::OscArgs;
using velto::OscMessage;
using velto::sim::DeviceSim;
using velto::sim::SimMessage;
using velto::test::FakeClock;
using velto::test::ScriptedSocket;

// Qt Test keeps each data column as a metatype, so addColumn<OscArgs> and QFETCH(OscArgs, ...)
// need this declaration. It has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(OscArgs)

namespace {

// Runs what is ready and returns without sleeping. One turn is not enough for an exchange: a
// datagram going out, the simulator's answer and the link's reaction to it can each need a turn of
// their own.
void pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Every debug-console line printed while it lives.
class DebugLines {
public:
    // The handler is a plain function and finds its object through s_current, which is therefore
    // set before the handler is installed. Only one DebugLines may live at a time: the end of a
    // second one would leave the first without lines.
    DebugLines()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&DebugLines::handler);
    }
    // The reverse of the constructor: the former handler is back in place before the pointer is
    // cleared, so later messages go where they went before.
    ~DebugLines()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Matches by prefix, so a test can count lines whose tail varies, such as a port number or the
    // system's own error text.
    int count(const QString& prefix) const
    {
        return int(std::count_if(m_lines.begin(), m_lines.end(), [&](const QString& l) { return l.startsWith(prefix); }));
    }
    QString first(const QString& prefix) const
    {
        for (const QString& l : m_lines)
            if (l.startsWith(prefix))
                return l;
        return {};
    }
    const QStringList& lines() const { return m_lines; }

private:
    // Lines are collected whatever their type, so a warning counts the same as a debug line. They
    // are not passed on to the previous handler and so stay out of the test's output.
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_current)
            s_current->m_lines << message;
    }
    static inline DebugLines* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// Stands in for the OSC log page.
class LogSink final : public velto::OscLogSink {
public:
    // Attached for exactly as long as the object lives. Tests create it after the link is up, so
    // the handshake's messages cannot appear among the entries.
    LogSink() { velto::oscLogKey().attach(this); }
    ~LogSink() { velto::oscLogKey().detach(this); }
    void appendOscLogEntry(const velto::OscLogEntry& entry) override { entries << entry; }
    QList<velto::OscLogEntry> entries;
};

// A link on a fake clock with real sockets, connected to a simulator that
// neither echoes values nor answers anything but "/sync" and "/ack".
struct Connected : velto::test::SimulatedLink {
    // With the link on fake time, its send and log windows move only when a test advances the
    // clock. Automatic reconnection is off, so no new attempt adds datagrams to those being
    // counted.
    Connected()
        : SimulatedLink({.time = FakeTime::Link, .autoReconnect = false})
    {
    }

    // Connected, or false while a simulator that gives no answer keeps the
    // link in its handshake: the fixture's connect() would wait for it.
    bool start()
    {
        // Set before the simulator starts, so that no value sent by a test can come back and be
        // taken for extra traffic.
        sim.setEchoSets(false);
        if (!sim.start())
            return false;
        auto task = network.connect(QStringLiteral("127.0.0.1"), sim.port());
        pump();
        // Later sends do not find a window still open from the handshake.
        clock->advance(1s);
        pump();
        // Forgets the handshake's datagrams. Index 0 of sim.datagrams() is then the first one the
        // test itself caused, which the counts in the tests below rely on.
        sim.clearReceived();
        return network.isConnected();
    }
    // The clock moves first, so timers that fall due send their datagrams, and the pump then lets
    // the simulator read them. In the opposite order a test would check before the datagrams had
    // arrived.
    void step(std::chrono::microseconds d)
    {
        clock->advance(d);
        pump();
    }
    // The datagrams the simulator has received, each decoded by liblo.
    QList<QList<SimMessage>> datagrams() const
    {
        // The outer list has one entry per datagram and the inner one its messages. A plain
        // message gives an inner list of one, and a bundle gives as many as it has decoded
        // messages.
        QList<QList<SimMessage>> out;
        for (const QByteArray& d : sim.datagrams()) {
            QList<SimMessage> msgs;
            velto::sim::decodeWithLiblo(d, &msgs);
            out << msgs;
        }
        return out;
    }
};

// "/tNN" with one string, encoded to exactly `size` bytes (a multiple of 4,
// at least 16): 8 for the address, 4 for ",s", the rest the padded string.
QString paddedText(int size)
{
    // The 13 is 8 + 4 plus the string's own terminator. For 100 bytes that makes 87 characters, 88
    // with the zero byte, already a multiple of 4, so no padding is added: 8 + 4 + 88 = 100.
    return QString(size - 13, u'x');
}

// Stops the whole run when the message cannot be built. The Qt Test check macros return without a
// value on failure, so they cannot be used in a function that returns one.
OscMessage built(const QString& address, const OscArgs& args = {})
{
    auto r = OscMessage::build(address, args);
    if (!r)
        qFatal("fixture message does not build: %s", qPrintable(r.error()));
    return r.value();
}

// A link on a scripted socket, connected to "127.0.0.1":9000.
struct Scripted {
    // The clock, the socket pointer and bindOk are declared before the link because its
    // initializer copies the clock, and its socket factory reaches the other two through this.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ScriptedSocket* socket = nullptr;
    bool bindOk = true;
    // The factory runs when the link asks for a socket, not when this struct is built, so a test
    // can still change bindOk before connecting. The link owns the socket, while the pointer kept
    // here only observes it and is valid no longer than the link keeps it.
    Network net{velto::NetworkServices{clock, nullptr, [this] {
        auto s = std::make_unique<ScriptedSocket>();
        s->bindOk = bindOk;
        socket = s.get();
        return s;
    }}};

    // Plays the device's part by hand. The connect task runs up to its first wait before it
    // returns, so the socket already exists and the "/ack" delivered here finishes the handshake
    // without an event loop. After a failed bind no answer is delivered.
    QCoro::Task<velto::ConnectResult> connect()
    {
        net.setAutoReconnect(false);
        auto task = net.connect(QStringLiteral("127.0.0.1"), 9000);
        if (socket && bindOk)
            socket->deliver(built(QStringLiteral("/ack")).bytes());
        return task;
    }
};

} // namespace

// Qt Test runs each private slot as a test, once for every row that the slot's _data function
// gives. Each run builds its own link as a local variable, so the registry is the only link state
// that outlives it.
class NetworkTrafficTest : public QObject {
    Q_OBJECT
private slots:
    // The registry is shared by the whole process. Listeners registered by one test capture that
    // test's local variables by reference, so they must be gone before the next test dispatches
    // anything.
    void init() { velto::OscRegistry::instance().resetForTesting(); }

    void refusals_data();
    void refusals();
    void unbuildableMessageIsNotSent_data();
    void unbuildableMessageIsNotSent();
    void firstLeavesAtOnceRestCoalesce();
    void lonelyQueuedMessageGoesWithoutBundle();
    void bundlesStayWithin1400Bytes_data();
    void bundlesStayWithin1400Bytes();
    void bypassesQueue_data();
    void bypassesQueue();
    void sentLogKeepsNewestPer50ms();
    void neverLogged_data();
    void neverLogged();
    void sendOscBundle_data();
    void sendOscBundle();
    void sendOscBundleRefusedWhileNotConnected();
    void drainsSixtyFourPerPass();
    void bundleElements_data();
    void bundleElements();
    void badDatagramsAreReported_data();
    void badDatagramsAreReported();
    void drainContinuesFromItsOwnTimer();
    void streamArrivesWholeAndInOrder_data();
    void streamArrivesWholeAndInOrder();
    void strangerLinesAreRateLimited();
    void strangersAmongTheDevicesDatagrams_data();
    void strangersAmongTheDevicesDatagrams();
    void bindFailureReachesTheCaller();
    void shortSendWaitsForWriteReadiness();
    void sendErrors_data();
    void sendErrors();
    void deferredSendErrors_data();
    void deferredSendErrors();
    void realTimeCoalescing();
};

// The rows tell two kinds of refusal apart. A last segment "Y" after "lut" is refused without a
// word, while an ordinary message sent too early also prints a "Not connected" line.
void NetworkTrafficTest::refusals_data()
{
    QTest::addColumn<QString>("state");  // "connected", "handshaking" or "idle"
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("notConnectedLine");

    QTest::newRow("lut/Y while connected") << "connected" << "/send/1/color/lut/Y" << false << false;
    QTest::newRow("lut/Y with a trailing slash") << "connected" << "/send/1/color/lut/Y/" << false << false;
    // The address is judged before the state of the link: even during the handshake this one is
    // refused without the "Not connected" line that an ordinary address gets in the same state.
    QTest::newRow("lut/Y while not connected") << "handshaking" << "/send/1/color/lut/Y" << false << false;
    QTest::newRow("lut//Y with empty segments between") << "connected" << "/send/1/color/lut//Y" << false << false;
    // Only the pair of "lut" and "Y" is refused, so a "Y" without "lut" before it goes out.
    QTest::newRow("a lone Y while connected") << "connected" << "/Y" << true << false;
    QTest::newRow("lut/R while connected") << "connected" << "/send/1/color/lut/R" << true << false;
    QTest::newRow("ordinary while connected") << "connected" << "/send/1/gain" << true << false;
    QTest::newRow("ordinary while waiting for the device") << "handshaking" << "/send/1/gain" << false << true;
    QTest::newRow("ordinary without a link") << "idle" << "/send/1/gain" << false << true;
    // These two addresses belong to the handshake itself, so they must pass before the link counts
    // as connected.
    QTest::newRow("/ack while waiting for the device") << "handshaking" << "/ack" << true << false;
    QTest::newRow("/sync while waiting for the device") << "handshaking" << "/sync" << true << false;
    // With no socket there is nothing to send through, so even the handshake's address is refused,
    // though without the "Not connected" line.
    QTest::newRow("/ack without a socket") << "idle" << "/ack" << false << false;
}

void NetworkTrafficTest::refusals()
{
    QFETCH(QString, state);
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QFETCH(bool, notConnectedLine);

    Connected link;
    if (state == QLatin1String("handshaking"))
        link.sim.setAnswerAck(false);
    // The start must fail in the handshaking rows and succeed in all others. The idle rows connect
    // first too and are then disconnected, so they test a link that has lost its socket.
    QCOMPARE(link.start(), state != QLatin1String("handshaking"));
    if (state == QLatin1String("idle"))
        link.network.disconnect();
    // The log sink and the line capture come after the link has reached its state, so they hold
    // only what the one send below causes.
    LogSink log;
    DebugLines lines;

    const velto::RequestResult<void> sent = link.network.sendOscMessage(address, {1});
    QCOMPARE(sent.ok(), accepted);
    // A refusal has its own reason, distinct from the notBuildable that a malformed message gets.
    QVERIFY(sent.ok() || sent.reason() == velto::RequestError::refused);
    // Longer than both the 33 ms send window and the 50 ms log window, so a message or log entry
    // that was merely delayed would show up by now.
    link.step(100ms);
    QCOMPARE(lines.count(QStringLiteral("Not connected")), notConnectedLine ? 1 : 0);
    // The trailing slash is cut for the lookup, so the row would also notice the message if the
    // link had tidied the address and sent it after all.
    QCOMPARE(link.sim.receivedOn(address.endsWith(u'/') ? address.chopped(1) : address).size(), accepted ? 1 : 0);
    if (!accepted)
        QVERIFY(log.entries.isEmpty());
}

void NetworkTrafficTest::unbuildableMessageIsNotSent_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("no leading slash") << "send/1" << OscArgs{1} << "Invalid address: send/1";
    QTest::newRow("a star") << "/send/*/gain" << OscArgs{1} << "Invalid address: /send/*/gain";
    QTest::newRow("empty") << "" << OscArgs{} << "Invalid address: ";
    // The address is good here and the argument is an empty variant, so the error comes from
    // encoding the value and not from the address check.
    QTest::newRow("no value") << "/send/1/gain" << OscArgs{OscArg()} << "Unsupported codec type: Null";
}

// A message that cannot be built is reported to the caller through the result, with the builder's
// own text. Nothing may reach the wire or the log, even after the windows have passed.
void NetworkTrafficTest::unbuildableMessageIsNotSent()
{
    QFETCH(QString, address);
    QFETCH(OscArgs, args);
    QFETCH(QString, error);

    Connected link;
    QVERIFY(link.start());
    LogSink log;
    const velto::RequestResult<void> sent = link.network.sendOscMessage(address, args);
    QVERIFY(!sent);
    QCOMPARE(sent.reason(), velto::RequestError::notBuildable);
    QCOMPARE(sent.error(), error);
    link.step(100ms);
    QCOMPARE(link.sim.datagramCount(), 0);
    QVERIFY(log.entries.isEmpty());
}

// The sends fall at 0, 2, 4, 6 and 8 ms. The first finds no window open and leaves alone, opening
// one of 33 ms; the other four wait for its end and share one bundle.
void NetworkTrafficTest::firstLeavesAtOnceRestCoalesce()
{
    Connected link;
    QVERIFY(link.start());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(link.network.sendOscMessage(QStringLiteral("/send/1/k%1").arg(i), {i}));
        link.step(2ms);
    }
    // At 10 ms: the first alone, as a plain message.
    auto got = link.datagrams();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].size(), 1);
    QVERIFY(!got[0][0].inBundle);
    QCOMPARE(got[0][0].address, QStringLiteral("/send/1/k0"));

    // The loop ended at 10 ms, so this makes 32 ms, the last moment at which nothing more may have
    // left. The next millisecond closes the window.
    link.step(22ms);  // 32 ms after the first flush
    QCOMPARE(link.datagrams().size(), 1);
    link.step(1ms);  // 33 ms
    got = link.datagrams();
    QCOMPARE(got.size(), 2);
    // The length is given because the text ends in a zero byte that belongs to the bundle's
    // marker; without it the byte array would stop before that byte.
    QVERIFY(link.sim.datagrams()[1].startsWith(QByteArray("#bundle\0", 8)));
    QCOMPARE(got[1].size(), 4);
    for (int i = 1; i < 5; ++i) {
        QCOMPARE(got[1][i - 1].address, QStringLiteral("/send/1/k%1").arg(i));
        QCOMPARE(got[1][i - 1].args, QVariantList{i});
    }
}

// The second message goes at 5 + 28 = 33 ms, when the window opened by "/a" ends. As it is alone
// in the queue it is sent as it was built, without the 20 bytes a bundle would add.
void NetworkTrafficTest::lonelyQueuedMessageGoesWithoutBundle()
{
    Connected link;
    QVERIFY(link.start());
    QVERIFY(link.network.sendOscMessage(QStringLiteral("/a"), {1.5}));
    link.step(5ms);
    QVERIFY(link.network.sendOscMessage(QStringLiteral("/b"), {QStringLiteral("é")}));
    link.step(28ms);
    const auto raw = link.sim.datagrams();
    QCOMPARE(raw.size(), 2);
    QCOMPARE(raw[1], built(QStringLiteral("/b"), {QStringLiteral("é")}).bytes());
    // And the text went out one byte per character.
    QVERIFY(raw[1].endsWith(QByteArray("\xE9\0\0\0", 4)));
}

// A bundle costs 16 bytes for its marker and time tag, and each message in it 4 more for its size.
// These sums decide where the queue is cut.
void NetworkTrafficTest::bundlesStayWithin1400Bytes_data()
{
    QTest::addColumn<QList<int>>("messageSizes");
    QTest::addColumn<QList<int>>("bundleSizes");

    // Thirteen messages take 16 + 13 * 104 = 1368 bytes. One more would make 1472, which is over
    // 1400, so it opens the next bundle.
    QTest::newRow("13 of 100 bytes fill 1368, the 14th starts anew")
        << QList<int>(14, 100) << QList<int>{16 + 13 * 104, 16 + 104};
    // 16 + 692 + 692 = 1400: the limit itself is still allowed.
    QTest::newRow("two of 688 make exactly 1400") << QList<int>{688, 688} << QList<int>{1400};
    // 16 + 692 + 696 = 1404 is over the limit, so each message gets its own bundle: 16 + 692 = 708
    // and 16 + 696 = 712.
    QTest::newRow("four more bytes split them") << QList<int>{688, 692} << QList<int>{708, 712};
    // A message over the limit is neither dropped nor cut. The small ones around it are not joined
    // either, since that would change the order. Once the queue is split, even a lone message
    // stays wrapped in a bundle: 16 + 4 + 100 = 120.
    QTest::newRow("an oversize message travels alone")
        << QList<int>{100, 2000, 100} << QList<int>{120, 2020, 120};
}

void NetworkTrafficTest::bundlesStayWithin1400Bytes()
{
    QFETCH(QList<int>, messageSizes);
    QFETCH(QList<int>, bundleSizes);

    Connected link;
    QVERIFY(link.start());
    // The first message after a quiet spell leaves alone; the rest queue.
    QVERIFY(link.network.sendOscMessage(QStringLiteral("/primer")));
    for (int i = 0; i < messageSizes.size(); ++i) {
        // Two digits keep every address at four characters, which fill 8 bytes with the terminator
        // and padding. The arithmetic in paddedText() depends on that.
        const QString address = QStringLiteral("/t%1").arg(i, 2, 10, QLatin1Char('0'));
        const OscArgs args{paddedText(messageSizes[i])};
        // Checks the fixture before the link: a wrong message size would make the expected bundle
        // sizes meaningless.
        QCOMPARE(int(built(address, args).bytes().size()), messageSizes[i]);
        QVERIFY(link.network.sendOscMessage(address, args));
    }
    link.step(33ms);

    const QList<QByteArray> raw = link.sim.datagrams();
    // The extra one is the primer, which is why the bundles are looked up from index 1 on.
    QCOMPARE(raw.size(), 1 + bundleSizes.size());
    QStringList order;
    for (int b = 0; b < bundleSizes.size(); ++b) {
        QCOMPARE(int(raw[b + 1].size()), bundleSizes[b]);
        QVERIFY(velto::isOscBundle(raw[b + 1]));
    }
    // The simulator's list of messages runs across datagrams, so this checks the order within the
    // bundles and also from one bundle to the next.
    for (const SimMessage& m : link.sim.received())
        if (m.address != QLatin1String("/primer"))
            order << m.address;
    QStringList want;
    for (int i = 0; i < messageSizes.size(); ++i)
        want << QStringLiteral("/t%1").arg(i, 2, 10, QLatin1Char('0'));
    QCOMPARE(order, want);
}

// The first three rows bypass the queue by address and the blob by the type of its argument. The
// last has neither and bypasses it only because the caller asks for that.
void NetworkTrafficTest::bypassesQueue_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<bool>("immediate");
    QTest::newRow("/sync") << "/sync" << OscArgs{} << false;
    QTest::newRow("/ack") << "/ack" << OscArgs{} << false;
    QTest::newRow("/firmware…") << "/firmware/chunk" << OscArgs{3} << false;
    QTest::newRow("a blob") << "/assets/fonts/entry" << OscArgs{QByteArray("\x01\x02\x03", 3)} << false;
    QTest::newRow("asked for at once") << "/assets/presets/count" << OscArgs{} << true;
}

// The primer opens a window and "/queued" has to wait in it, so there is something to overtake. If
// the tested message were queued as well, only the primer would have arrived after 2 ms.
void NetworkTrafficTest::bypassesQueue()
{
    QFETCH(QString, address);
    QFETCH(OscArgs, args);
    QFETCH(bool, immediate);

    Connected link;
    QVERIFY(link.start());
    QVERIFY(link.network.sendOscMessage(QStringLiteral("/primer")));
    QVERIFY(link.network.sendOscMessage(QStringLiteral("/queued"), {1}));
    link.step(1ms);
    QVERIFY(link.network.sendOscMessage(address, args, immediate));
    link.step(1ms);

    // Out at once, on its own, ahead of the message still in the queue.
    auto got = link.datagrams();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[1].size(), 1);
    QCOMPARE(got[1][0].address, address);
    QVERIFY(!got[1][0].inBundle);
    // Now 35 ms have passed since the primer, so the window is over and the waiting message goes.
    // Overtaking delayed it but did not lose it.
    link.step(33ms);
    got = link.datagrams();
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[2][0].address, QStringLiteral("/queued"));
}

// The sends run from 0 to 38 ms and the clock stands at 40 ms after the loop. Value 0 is logged at
// once and opens the log window; 1 to 18 are each replaced by the next, and only 19 is left when
// the window ends at 50 ms.
void NetworkTrafficTest::sentLogKeepsNewestPer50ms()
{
    Connected link;
    QVERIFY(link.start());
    LogSink log;
    for (int i = 0; i < 20; ++i) {
        QVERIFY(link.network.sendOscMessage(QStringLiteral("/send/1/k"), {i}));
        link.step(2ms);
    }
    // The first at once, the newest of the other nineteen when 50 ms are up.
    QCOMPARE(log.entries.size(), 1);
    QCOMPARE(log.entries[0].argsText, QStringLiteral("0"));
    link.step(9ms);  // 49 ms
    QCOMPARE(log.entries.size(), 1);
    link.step(1ms);
    QCOMPARE(log.entries.size(), 2);
    QCOMPARE(log.entries[1].address, QStringLiteral("/send/1/k"));
    QCOMPARE(log.entries[1].argsText, QStringLiteral("19"));
    QCOMPARE(log.entries[1].direction, velto::Direction::sent);
    QCOMPARE(log.entries[1].status, velto::OscStatus::ok);
    // An entry for a sent message carries its arguments as text, not the raw datagram.
    QVERIFY(log.entries[1].bytes.isEmpty());
    // A window in which nothing new was sent adds no entry, so the newest value is not logged
    // twice.
    link.step(200ms);
    QCOMPARE(log.entries.size(), 2);
}

// The first four rows are kept out of the log by their address, the last by its blob argument
// under an otherwise ordinary address.
void NetworkTrafficTest::neverLogged_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<OscArgs>("args");
    QTest::newRow("/ack") << "/ack" << OscArgs{};
    QTest::newRow("/sync") << "/sync" << OscArgs{};
    QTest::newRow("/firmware…") << "/firmware/begin" << OscArgs{100};
    QTest::newRow("/nor/") << "/assets/fonts/nor/read" << OscArgs{0, 64};
    QTest::newRow("a blob") << "/x" << OscArgs{QByteArray("ab")};
}

void NetworkTrafficTest::neverLogged()
{
    QFETCH(QString, address);
    QFETCH(OscArgs, args);
    Connected link;
    QVERIFY(link.start());
    LogSink log;
    QVERIFY(link.network.sendOscMessage(address, args));
    link.step(100ms);
    QVERIFY(log.entries.isEmpty());
    // The message did arrive, so the empty log is not merely the result of a refused send.
    QCOMPARE(link.sim.receivedOn(address).size(), 1);
}

// A bundle given by the caller is sent as one datagram as it stands: a single message is wrapped
// too, unlike one left alone in the queue, and the lut/Y refusal of sendOscMessage() does not
// apply. An empty list sends no datagram.
void NetworkTrafficTest::sendOscBundle_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("datagrams");
    QTest::newRow("three together") << QStringList{"/send/1/color/lut/R", "/send/1/color/lut/G", "/send/1/color/lut/B"} << 1;
    QTest::newRow("one goes as a bundle too") << QStringList{"/send/1/color/lut/R"} << 1;
    QTest::newRow("lut/Y is not refused here") << QStringList{"/send/1/color/lut/Y"} << 1;
    QTest::newRow("nothing") << QStringList{} << 0;
}

// As in bypassesQueue(), the primer opens the window and "/queued" waits in it, so the bundle has
// to overtake it to be the second datagram after 1 ms.
void NetworkTrafficTest::sendOscBundle()
{
    QFETCH(QStringList, addresses);
    QFETCH(int, datagrams);

    Connected link;
    QVERIFY(link.start());
    QVERIFY(link.network.sendOscMessage(QStringLiteral("/primer")));
    QVERIFY(link.network.sendOscMessage(QStringLiteral("/queued"), {1}));
    QList<OscMessage> messages;
    for (const QString& a : addresses)
        messages << built(a, {0.0, 0.0, 1.0, 1.0});
    DebugLines lines;
    link.network.sendOscBundle(messages);
    link.step(1ms);

    // Past the queue: ahead of the message waiting in it.
    const QList<QByteArray> raw = link.sim.datagrams();
    QCOMPARE(raw.size(), 1 + datagrams);
    if (datagrams > 0)
        QVERIFY(velto::isOscBundle(raw[1]));
    const auto got = link.datagrams();
    QStringList seen;
    // Starts after the primer. For the empty list there is no second datagram, so the result stays
    // empty and equals the empty list of addresses.
    for (qsizetype i = 1; i < got.size(); ++i)
        for (const SimMessage& m : got[i])
            seen << m.address;
    QCOMPARE(seen, addresses);
    QCOMPARE(lines.lines().size(), 0);
}

// A bundle is refused during the handshake like an ordinary message, with one "Not connected" line
// for the whole bundle.
void NetworkTrafficTest::sendOscBundleRefusedWhileNotConnected()
{
    Connected link;
    link.sim.setAnswerAck(false);
    QVERIFY(!link.start());
    DebugLines lines;
    link.network.sendOscBundle({built(QStringLiteral("/send/1/color/lut/R"), {0.5})});
    link.step(100ms);
    QCOMPARE(lines.count(QStringLiteral("Not connected")), 1);
    QVERIFY(link.sim.receivedOn(QStringLiteral("/send/1/color/lut/R")).isEmpty());
}

void NetworkTrafficTest::drainsSixtyFourPerPass()
{
    Connected link;
    QVERIFY(link.start());
    auto& registry = velto::OscRegistry::instance();
    const QString address = QStringLiteral("/send/1/level");
    registry.registerAddress(address);
    int heard = 0;
    registry.registerListener(address, [&heard](const OscArgs&) { ++heard; });

    const quint16 port = link.network.localPort();
    for (int i = 0; i < 100; ++i)
        link.sim.sendTo(QHostAddress::LocalHost, port, address, {i});
    // Loopback delivers at once: all 100 wait on the socket now, and one
    // turn of the event loop runs exactly one pass.
    QCoreApplication::processEvents();
    QCOMPARE(heard, 64);
    // The other 36 need a second pass. Advancing by zero does not move the time but lets a
    // continuation that is already due on the fake clock run.
    QCoreApplication::processEvents();
    link.clock->advance(0us);
    QCOMPARE(heard, 100);
    // The registry keeps the last value it was given, so 99 shows that the passes kept the order
    // of sending.
    QCOMPARE(registry.allParams().find(address)->value(), OscArgs{99});
}

// The rows separate faults that end the walk through a bundle from those that cost one element. A
// wrong size leaves no way to find the next element, while bad content within a correct size does.
void NetworkTrafficTest::bundleElements_data()
{
    using velto::sim::bundleOf;
    using velto::sim::encodeWithLiblo;
    const QByteArray a = encodeWithLiblo(QStringLiteral("/a"), {1});
    const QByteArray b = encodeWithLiblo(QStringLiteral("/b"), {2});
    const QByteArray x = encodeWithLiblo(QStringLiteral("/x"), {3});
    const QByteArray ack = encodeWithLiblo(QStringLiteral("/ack"), {});
    // The size is passed separately from the bytes so that a row can state a false one.
    auto element = [](const QByteArray& bytes, quint32 size) {
        char s[4];
        qToBigEndian(size, s);
        return QByteArray(s, 4) + bytes;
    };
    // An empty bundle is just the 16-byte header. Elements appended to it by hand can be malformed
    // in ways a real encoder would not produce.
    const QByteArray header = bundleOf({});

    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<int>("elementErrors");
    QTest::addColumn<int>("acks");

    // The inner bundle is stepped over by its size: "/x" is not heard, "/b" after it is, and no
    // error is printed.
    QTest::newRow("nested bundle skipped") << bundleOf({a, bundleOf({x}), b}) << QStringList{"/a", "/b"} << 0 << 0;
    // The zero ends the walk silently, so the intact "/b" behind it is not heard.
    QTest::newRow("size 0 ends the walk") << header + element(a, a.size()) + element({}, 0) + element(b, b.size())
                                          << QStringList{"/a"} << 0 << 0;
    // The stated 1000 bytes reach beyond the datagram. The element is not read, and "/a" before it
    // has already been dispatched.
    QTest::newRow("element past the end ends the walk")
        << header + element(a, a.size()) + element(b, 1000) << QStringList{"/a"} << 0 << 0;
    // The content has no leading slash and fails to parse, but its size of 8 is right, so the walk
    // goes on to "/b" after one error line.
    QTest::newRow("bad element, the rest still heard")
        << bundleOf({a, QByteArray("nope\0\0\0\0", 8), b}) << QStringList{"/a", "/b"} << 1 << 0;
    QTest::newRow("\"/ack\" inside a bundle") << bundleOf({ack, a}) << QStringList{"/a"} << 0 << 1;
}

void NetworkTrafficTest::bundleElements()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, heard);
    QFETCH(int, elementErrors);
    QFETCH(int, acks);

    Connected link;
    QVERIFY(link.start());
    auto& registry = velto::OscRegistry::instance();
    QStringList got;
    // "/x" gets a listener although no row expects it: if the nested bundle were opened, it would
    // appear in the list and fail the comparison.
    for (const QString& a : {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/x")}) {
        registry.registerAddress(a);
        registry.registerListener(a, [&got, a](const OscArgs&) { got << a; });
    }
    // Created after the handshake, so the "/ack" that connected the link is not counted.
    QSignalSpy ackSpy(&link.network, &Network::ackReceived);
    DebugLines lines;
    link.sim.sendRaw(QHostAddress::LocalHost, link.network.localPort(), datagram);
    link.step(1ms);
    QCOMPARE(got, heard);
    QCOMPARE(lines.count(QStringLiteral("Bundle element parse error: ")), elementErrors);
    QCOMPARE(int(ackSpy.count()), acks);
    // "/ack" is the link's own: never in the registry.
    QVERIFY(!registry.allParams().contains(QStringLiteral("/ack")));
    QCOMPARE(lines.count(QStringLiteral("OSC dispatch key:")), 0);
}

void NetworkTrafficTest::badDatagramsAreReported_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("line");  // %1: the simulator's port
    QTest::addColumn<QStringList>("heard");

    // Its 12 bytes are fewer than the 16 of a bundle header, so it is parsed as a plain message
    // whose address is "#bundle", and that lacks the leading slash.
    QTest::newRow("a short \"#bundle\" is a message, and fails")
        << QByteArray("#bundle\0\0\0\0\1", 12) << "Error parsing packet (Invalid address: #bundle) from 127.0.0.1:%1"
        << QStringList{};
    // The simulator's encoder accepts the star, but the link refuses it on arrival just as it
    // refuses to send one.
    QTest::newRow("\"*\" in the address") << velto::sim::encodeWithLiblo(QStringLiteral("/a*b"), {1})
                                          << "Error parsing packet (Invalid address: /a*b) from 127.0.0.1:%1"
                                          << QStringList{};
    QTest::newRow("a listener that throws") << velto::sim::encodeWithLiblo(QStringLiteral("/boom"), {1})
                                            << "Error parsing packet (boom) from 127.0.0.1:%1" << QStringList{"/boom"};
    // Inside a bundle the error is caught for each element, so "/after" is still heard. The line
    // has another wording and names no sender.
    QTest::newRow("a listener that throws inside a bundle")
        << velto::sim::bundleOf({velto::sim::encodeWithLiblo(QStringLiteral("/boom"), {1}),
               velto::sim::encodeWithLiblo(QStringLiteral("/after"), {2})})
        << "Bundle element parse error: boom" << QStringList{"/boom", "/after"};
}

void NetworkTrafficTest::badDatagramsAreReported()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, line);
    QFETCH(QStringList, heard);

    Connected link;
    QVERIFY(link.start());
    auto& registry = velto::OscRegistry::instance();
    QStringList got;
    registry.registerAddress(QStringLiteral("/boom"));
    // Records the call before it throws, so the test can tell a listener that ran and failed from
    // one that was not called.
    registry.registerListener(QStringLiteral("/boom"), [&got](const OscArgs&) {
        got << QStringLiteral("/boom");
        throw std::runtime_error("boom");
    });
    // Never reached: the error ends that message's dispatch.
    registry.registerListener(QStringLiteral("/boom"), [&got](const OscArgs&) { got << QStringLiteral("/boom 2"); });
    registry.registerAddress(QStringLiteral("/after"));
    registry.registerListener(QStringLiteral("/after"), [&got](const OscArgs&) { got << QStringLiteral("/after"); });

    DebugLines lines;
    link.sim.sendRaw(QHostAddress::LocalHost, link.network.localPort(), datagram);
    link.step(1ms);
    QCOMPARE(got, heard);
    // The line for bundle elements has no place for a port. Calling arg() on it would make Qt
    // print a warning of its own, which the capture would collect as well.
    const QString want = line.contains(QLatin1String("%1")) ? line.arg(link.sim.port()) : line;
    // Compares whole lines, unlike count(), so the reason and the sender's port must both be
    // right.
    QVERIFY2(lines.lines().contains(want), qPrintable(lines.lines().join(u'\n')));
    // The link is still up and still hears the device.
    QVERIFY(link.network.isConnected());
}

// Uses the scripted socket because a real one could signal again while datagrams remain. Here
// readyRead is emitted once by hand, so the last 36 can only be read by a pass the link scheduled
// itself.
void NetworkTrafficTest::drainContinuesFromItsOwnTimer()
{
    Scripted link;
    auto task = link.connect();
    QVERIFY(link.net.isConnected());
    auto& registry = velto::OscRegistry::instance();
    registry.registerAddress(QStringLiteral("/v"));
    int heard = 0;
    registry.registerListener(QStringLiteral("/v"), [&heard](const OscArgs&) { ++heard; });

    for (int i = 0; i < 100; ++i)
        link.socket->incoming.push_back(
            velto::ReceivedDatagram{built(QStringLiteral("/v"), {i}).bytes(), QHostAddress::LocalHost, 9000});
    // One read event after a quiet frame, one pass of 64 in its turn; the
    // rest waits for the next turn of the loop even when no further read
    // event comes.
    link.clock->advance(velto::FrameTick::kFrame);
    emit link.socket->readyRead();
    QCOMPARE(heard, 64);
    link.clock->advance(0us);
    QCOMPARE(heard, 100);
    QVERIFY(link.socket->incoming.empty());
}

void NetworkTrafficTest::streamArrivesWholeAndInOrder_data()
{
    QTest::addColumn<bool>("fakeClock");
    QTest::newRow("the link on a fake clock that stands still") << true;
    QTest::newRow("the link on real time") << false;
}

// Reads left for the frame lose nothing and keep the order, and wait on real
// time: a link whose clock nobody moves still hears the whole stream.
void NetworkTrafficTest::streamArrivesWholeAndInOrder()
{
    QFETCH(bool, fakeClock);
    using FakeTime = velto::test::SimulatedLink::FakeTime;
    velto::test::SimulatedLink link({.time = fakeClock ? FakeTime::Link : FakeTime::Off, .autoReconnect = false});
    QVERIFY(link.connect());
    auto& registry = velto::OscRegistry::instance();
    const QString address = QStringLiteral("/stream");
    registry.registerAddress(address);
    QList<int> heard;
    registry.registerListener(address, [&heard](const OscArgs& args) { heard << int(args.first().toInt()); });

    // Four a millisecond: about a pass's worth of datagrams waits each frame.
    constexpr int kSent = 400;
    int sent = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        // Both conditions are needed: at most four per tick, and never beyond the total, so the
        // stream ends exactly at value 399.
        for (int i = 0; i < 4 && sent < kSent; ++i)
            link.sim.sendTo(QHostAddress::LocalHost, link.network.localPort(), address, {sent++});
        if (sent == kSent)
            pace.stop();
    });
    pace.start(1);
    // The wait ends at the expected number of values. The comparison below then finds a gap, a
    // duplicate or a swapped pair, since it requires exactly 0 to 399 in order.
    QVERIFY(velto::test::waitOnSocket([&heard] { return heard.size() >= kSent; }));
    QList<int> all(kSent);
    std::iota(all.begin(), all.end(), 0);
    QCOMPARE(heard, all);

    // A frame after the last read, the next datagram is read in its own turn.
    if (fakeClock)
        link.clock->advance(velto::FrameTick::kFrame);
    else
        QTest::qWait(20);  // the quiet frame is real time here
    link.sim.sendTo(QHostAddress::LocalHost, link.network.localPort(), address, {kSent});
    // A single turn has to be enough here. If the read were still put off for the frame, the value
    // would not have been heard by the next line.
    QCoreApplication::processEvents();
    QCOMPARE(heard.size(), kSent + 1);
}

// Of the twenty datagrams the first is reported and nineteen are only counted. After a second the
// next one prints a new line carrying that count; it does not count itself, hence 19 and not 20.
void NetworkTrafficTest::strangerLinesAreRateLimited()
{
    Connected link;
    QVERIFY(link.start());
    velto::sim::Stranger stranger;
    DebugLines lines;
    for (int i = 0; i < 20; ++i)
        stranger.send(QHostAddress::LocalHost, link.network.localPort(), QStringLiteral("/ack"));
    link.step(10ms);
    const QString prefix = QStringLiteral("Ignored a datagram from 127.0.0.1:%1").arg(stranger.port());
    QCOMPARE(lines.count(prefix), 1);
    link.step(1s);
    stranger.send(QHostAddress::LocalHost, link.network.localPort(), QStringLiteral("/ack"));
    link.step(10ms);
    QCOMPARE(lines.count(prefix), 2);
    QVERIFY2(lines.lines().last().endsWith(QLatin1String("(19 more ignored since the last report)")),
        qPrintable(lines.lines().last()));
}

// Each row matches the device in one half only, the address or the port. Both are refused, so a
// sender must match in both to be heard.
void NetworkTrafficTest::strangersAmongTheDevicesDatagrams_data()
{
    QTest::addColumn<QHostAddress>("strangerAddress");
    QTest::addColumn<bool>("devicePort");  // the stranger uses the device's port number
    QTest::newRow("another port on the device's address") << QHostAddress(QHostAddress::LocalHost) << false;
    QTest::newRow("the device's port on another address") << QHostAddress(QStringLiteral("127.0.0.2")) << true;
}

// A stranger's datagrams between the device's, read together: the device's
// are heard, all and in order, and none of the stranger's.
void NetworkTrafficTest::strangersAmongTheDevicesDatagrams()
{
    QFETCH(QHostAddress, strangerAddress);
    QFETCH(bool, devicePort);
    using FakeTime = velto::test::SimulatedLink::FakeTime;
    velto::test::SimulatedLink link({.time = FakeTime::Link, .autoReconnect = false});
    QVERIFY(link.connect());
    // Port 0 lets the system pick a free port, which differs from the simulator's because that one
    // is in use on the same address.
    velto::sim::Stranger stranger(strangerAddress, devicePort ? link.sim.port() : 0);
    if (!stranger.isBound())
        QSKIP("cannot bind the stranger's address on this loopback");
    auto& registry = velto::OscRegistry::instance();
    const QString address = QStringLiteral("/mixed");
    registry.registerAddress(address);
    QList<int> heard;
    registry.registerListener(address, [&heard](const OscArgs& args) { heard << int(args.first().toInt()); });

    // Two of the stranger's after each of the device's but every third.
    constexpr int kFromDevice = 80;
    const quint16 port = link.network.localPort();
    for (int i = 0; i < kFromDevice; ++i) {
        link.sim.sendTo(QHostAddress::LocalHost, port, address, {i});
        // The order is device, two strangers, device, two strangers, device, device and so on, so
        // the device's datagrams come both interrupted and back to back. The stranger's values
        // start at 1000 and cannot be mistaken for the device's 0 to 79.
        for (int j = 0; j < (i % 3 == 2 ? 0 : 2); ++j)
            stranger.send(QHostAddress::LocalHost, port, address, {1000 + i});
    }
    QVERIFY(velto::test::waitOnSocket([&heard] { return heard.size() >= kFromDevice; }));
    QList<int> all(kFromDevice);
    std::iota(all.begin(), all.end(), 0);
    QCOMPARE(heard, all);
}

void NetworkTrafficTest::bindFailureReachesTheCaller()
{
    Scripted link;
    // Must be set before connecting, since the factory copies it into the socket it makes.
    link.bindOk = false;
    QSignalSpy failed(&link.net, &Network::userAttemptFailed);
    auto task = link.connect();
    pump();
    // The task must already be finished: the wait below then only fetches the result and cannot
    // hang the test.
    QVERIFY(task.isReady());
    const velto::ConnectResult result = QCoro::waitFor(task);
    QCOMPARE(result.outcome, velto::ConnectOutcome::failed);
    QCOMPARE(result.error, QStringLiteral("Network unreachable"));
    QCOMPARE(failed.count(), 1);
    // A failed attempt leaves nothing half open: no port is held, and the link reports neither a
    // connection in progress nor an attempt, so the caller may try again.
    QCOMPARE(link.net.localPort(), quint16(0));
    QVERIFY(!link.net.isConnecting());
    QVERIFY(!link.net.attemptInProgress());
}

// A datagram the socket does not take is kept and the link asks for write events. Sends that
// follow still go straight out, so the order on the wire becomes second, first.
void NetworkTrafficTest::shortSendWaitsForWriteReadiness()
{
    Scripted link;
    auto task = link.connect();
    QVERIFY(link.net.isConnected());
    ScriptedSocket* socket = link.socket;
    Network& net = link.net;
    socket->written.clear();

    const QByteArray first = built(QStringLiteral("/first"), {1}).bytes();
    const QByteArray second = built(QStringLiteral("/second"), {2}).bytes();
    // Each entry of the script decides the outcome of one write, and writes succeed once it is
    // used up. So the first send is not taken and the second is.
    socket->script = {ScriptedSocket::Write::none};
    // Still a success for the caller: the datagram is held for a retry, not lost. The last
    // argument makes it bypass the queue, so the write happens within this call.
    QVERIFY(net.sendOscMessage(QStringLiteral("/first"), {1}, true));
    QVERIFY(socket->writeEvents);
    // Later datagrams do not wait behind the short one.
    QVERIFY(net.sendOscMessage(QStringLiteral("/second"), {2}, true));
    QCOMPARE(socket->written, QList<QByteArray>{second});

    // Short again on the first retry: it stays first.
    socket->script = {ScriptedSocket::Write::none};
    emit socket->readyWrite();
    QCOMPARE(socket->written.size(), 1);
    QVERIFY(socket->writeEvents);
    emit socket->readyWrite();
    // The list is in parentheses because the preprocessor would otherwise take the comma between
    // its braces as one between the macro's arguments.
    QCOMPARE(socket->written, (QList<QByteArray>{second, first}));
    // Write events are switched off once nothing waits; a socket that is writable nearly all the
    // time would otherwise keep waking the link for nothing.
    QVERIFY(!socket->writeEvents);
    // Nothing left to retry.
    emit socket->readyWrite();
    QCOMPARE(socket->written.size(), 2);
}

// A socket error gives the same text here as on a retry in deferredSendErrors(), while the other
// two have wordings of their own. The system error's line stops at the colon because the text
// after it depends on the platform.
void NetworkTrafficTest::sendErrors_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("line");
    QTest::newRow("socket error") << int(ScriptedSocket::Write::error) << "Deferred OSC send failed: Network unreachable";
    QTest::newRow("system error") << int(ScriptedSocket::Write::osError) << "OSC send failed (OSError): ";
    QTest::newRow("other error") << int(ScriptedSocket::Write::otherError) << "OSC send failed: strange failure";
}

void NetworkTrafficTest::sendErrors()
{
    QFETCH(int, failure);
    QFETCH(QString, line);

    Scripted link;
    auto task = link.connect();
    QVERIFY(link.net.isConnected());
    ScriptedSocket* socket = link.socket;
    Network& net = link.net;

    // A short send waiting, then a send that fails: both are gone.
    socket->script = {ScriptedSocket::Write::none, ScriptedSocket::Write(failure)};
    QVERIFY(net.sendOscMessage(QStringLiteral("/waits"), {}, true));
    DebugLines lines;
    QVERIFY(!net.sendOscMessage(QStringLiteral("/fails"), {}, true));
    QCOMPARE(lines.count(line), 1);
    QVERIFY(!socket->writeEvents);
    socket->written.clear();
    emit socket->readyWrite();
    QVERIFY(socket->written.isEmpty());
    // Only the watchdog drops the link.
    QVERIFY(net.isConnected());
}

void NetworkTrafficTest::deferredSendErrors_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("line");
    QTest::newRow("socket error") << int(ScriptedSocket::Write::error) << "Deferred OSC send failed: Network unreachable";
    QTest::newRow("system error") << int(ScriptedSocket::Write::osError) << "Deferred send OSError: ";
    QTest::newRow("other error") << int(ScriptedSocket::Write::otherError) << "Deferred send failed: strange failure";
}

void NetworkTrafficTest::deferredSendErrors()
{
    QFETCH(int, failure);
    QFETCH(QString, line);

    Scripted link;
    auto task = link.connect();
    QVERIFY(link.net.isConnected());
    ScriptedSocket* socket = link.socket;
    Network& net = link.net;

    // Two sends wait, and the third entry is met by the retry of "/one". That failure also drops
    // "/two", although it has not been retried itself.
    socket->script = {ScriptedSocket::Write::none, ScriptedSocket::Write::none, ScriptedSocket::Write(failure)};
    QVERIFY(net.sendOscMessage(QStringLiteral("/one"), {}, true));
    QVERIFY(net.sendOscMessage(QStringLiteral("/two"), {}, true));
    DebugLines lines;
    emit socket->readyWrite();
    QCOMPARE(lines.count(line), 1);
    QVERIFY(!socket->writeEvents);
    socket->written.clear();
    emit socket->readyWrite();
    QVERIFY(socket->written.isEmpty());
}

// Checks the send window against real timers, which the tests on the fake clock cannot do. All
// five sends are made before the event loop runs again, so the last four meet in one bundle.
void NetworkTrafficTest::realTimeCoalescing()
{
    velto::test::SimulatedLink link{{.autoReconnect = false}};
    QVERIFY(link.connect());
    Network& net = link.network;
    DeviceSim& sim = link.sim;
    // On real time, on purpose: the send window the handshake opened (33 ms)
    // has to pass, and no state says when it has.
    QTest::qWait(50);
    sim.clearReceived();

    for (int i = 0; i < 5; ++i)
        QVERIFY(net.sendOscMessage(QStringLiteral("/send/1/k%1").arg(i), {i}));
    // Counts messages, not datagrams: one plain message and four from the bundle.
    QTRY_COMPARE_WITH_TIMEOUT(sim.received().size(), 5, velto::test::kSocketWaitMs);
    const auto got = sim.received();
    QVERIFY(!got[0].inBundle);
    for (int i = 1; i < 5; ++i) {
        QVERIFY(got[i].inBundle);
        // The elements of one bundle arrive in one datagram and so share one arrival time.
        QCOMPARE(got[i].atMs, got[1].atMs);
    }
    const qint64 gap = got[1].atMs - got[0].atMs;
    // The lower bound is one below 33 because the times are whole milliseconds and can round the
    // gap down. The upper one leaves room for a busy machine that wakes the timer late.
    QVERIFY2(gap >= 32 && gap < 80, qPrintable(QString::number(gap)));
}

// Creates a QCoreApplication, which the event loop, the sockets and the timers need, without
// requiring a display.
QTEST_GUILESS_MAIN(NetworkTrafficTest)
#include "tst_network_traffic.moc"
