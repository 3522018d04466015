// The link's way in on a scripted socket: a datagram after a quiet frame read
// in its own turn and the rest of a burst in one pass a frame later, at once
// while a request waits, passes of at most 64 datagrams with the rest in the
// next turn, only the device heard and strangers reported once a second,
// bundles read element by element past a broken one, "/ack" kept from the
// registry, and a pass that ends with its socket.
#include "app/link/datagram_intake.h"
#include "app/formats/osc_bundle.h"
#include "app/link/frame_tick.h"
#include "app/link/osc_registry.h"
#include "app/link/request_queue.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_socket.h"

#include <QCoreApplication>
#include <QTest>
#include <QtEndian>

using namespace std::chrono_literals;
using velto::DatagramIntake;
using velto::FrameTick;
using velto::LinkWatch;
using velto::OscArgs;
using velto::OscRegistry;
using velto::RequestQueue;
using velto::test::ConsoleCapture;
using velto::test::FakeClock;
using velto::test::oscBytes;
using velto::test::ScriptedPeer;
using velto::test::ScriptedSocket;

namespace {

// An intake on a scripted peer with a watch beside it; what reaches the
// registry on "/v" is noted, and so are the watch's drops and the acks.
struct Intake {
    FakeClock clock;
    ScriptedPeer scripted;
    ScriptedSocket& socket = *scripted.socket;
    int drops = 0;
    int acks = 0;
    QList<int> values;
    LinkWatch watch{clock, [] {}, [this] { ++drops; }};
    DatagramIntake intake{scripted.peer, clock, watch, [this] { ++acks; }};

    Intake()
    {
        OscRegistry::instance().resetForTesting();
        OscRegistry::instance().registerAddress(QStringLiteral("/v"));
        OscRegistry::instance().registerListener(QStringLiteral("/v"), [this](const OscArgs& args) {
            values << args.first().toInt();
        });
        QObject::connect(&socket, &velto::DatagramSocket::readyRead, &socket, [this] { intake.onReadable(&socket); });
    }
    ~Intake() { OscRegistry::instance().resetForTesting(); }
};

QByteArray bundleOf(const QList<QByteArray>& elements)
{
    QByteArray out("#bundle\0", 8);
    out.append(QByteArray(8, '\0'));
    for (const QByteArray& e : elements) {
        QByteArray size(4, '\0');
        qToBigEndian<qint32>(qint32(e.size()), size.data());
        out += size + e;
    }
    return out;
}

} // namespace

class DatagramIntakeTest : public QObject {
    Q_OBJECT
private slots:
    // A long burst is read 64 at a time, the rest in later turns, so the
    // loop runs between; nothing is lost.
    void passesOfSixtyFour()
    {
        Intake in;
        for (int i = 0; i < 150; ++i)
            in.socket.queue(oscBytes("/v", {i}));
        emit in.socket.readyRead();
        QCOMPARE(in.values.size(), 64);
        in.clock.advance(0us);
        QCOMPARE(in.values.size(), 150);
        for (int i = 0; i < 150; ++i)
            QCOMPARE(in.values[i], i);
    }

    // After a frame without a read the next datagram is read in its own
    // turn; sooner, it waits for the pass a frame after the last read.
    void readInItsTurnAfterAQuietFrame_data()
    {
        QTest::addColumn<int>("gapUs");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("right after a read") << 0 << false;
        QTest::newRow("half a frame after") << 8'333 << false;
        QTest::newRow("a frame after") << int(FrameTick::kFrame.count()) << true;
        QTest::newRow("a second after") << 1'000'000 << true;
    }
    void readInItsTurnAfterAQuietFrame()
    {
        QFETCH(int, gapUs);
        QFETCH(bool, atOnce);
        Intake in;
        in.socket.deliver(oscBytes("/v", {1}));
        QCOMPARE(in.values, QList<int>{1});
        in.clock.advance(std::chrono::microseconds(gapUs));
        in.socket.deliver(oscBytes("/v", {2}));
        QCOMPARE(in.values, atOnce ? (QList<int>{1, 2}) : QList<int>{1});
        QTRY_COMPARE(in.values, (QList<int>{1, 2}));
        QVERIFY(in.socket.incoming.empty());
    }

    // A burst right behind a read waits on the socket, whatever read events
    // it brings, and is read in one pass, in order and whole.
    void burstIsReadInOnePass()
    {
        Intake in;
        QList<int> waiting;  // datagrams still on the socket as each value is heard
        OscRegistry::instance().registerListener(QStringLiteral("/v"), [&in, &waiting](const OscArgs&) {
            waiting << int(in.socket.incoming.size());
        });
        for (int i = 0; i <= 20; ++i)
            in.socket.deliver(oscBytes("/v", {i}));
        QCOMPARE(in.values, QList<int>{0});
        QTRY_COMPARE(in.values.size(), 21);
        QList<int> all;
        QList<int> left{0};
        for (int i = 0; i <= 20; ++i) {
            all << i;
            if (i > 0)
                left << 20 - i;
        }
        QCOMPARE(in.values, all);
        QCOMPARE(waiting, left);
    }

    // While a request holds the device's turn its answer is awaited: a pass
    // left for the frame runs in the next turn, and every datagram is read
    // in its own; once the turn is given back, a burst waits again.
    void requestTurnReadsAtOnce()
    {
        Intake in;
        in.socket.deliver(oscBytes("/v", {1}));
        in.socket.deliver(oscBytes("/v", {2}));
        QCOMPARE(in.values, QList<int>{1});
        {
            const RequestQueue::Turn turn(RequestQueue::instance());
            QCoreApplication::processEvents();
            QCOMPARE(in.values, (QList<int>{1, 2}));
            in.socket.deliver(oscBytes("/v", {3}));
            in.socket.deliver(oscBytes("/v", {4}));
            QCOMPARE(in.values, (QList<int>{1, 2, 3, 4}));
        }
        in.socket.deliver(oscBytes("/v", {5}));
        QCOMPARE(in.values, (QList<int>{1, 2, 3, 4}));
        QTRY_COMPARE(in.values, (QList<int>{1, 2, 3, 4, 5}));
    }

    void onlyTheDeviceIsHeard_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("heard");
        QTest::newRow("the device") << "127.0.0.1" << 9000 << true;
        QTest::newRow("the device, IPv4-mapped") << "::ffff:127.0.0.1" << 9000 << true;
        QTest::newRow("another port") << "127.0.0.1" << 9001 << false;
        QTest::newRow("another host") << "127.0.0.2" << 9000 << false;
    }
    void onlyTheDeviceIsHeard()
    {
        QFETCH(QString, from);
        QFETCH(int, port);
        QFETCH(bool, heard);
        Intake in;
        in.watch.start();
        in.clock.advance(9s);
        in.socket.deliver(oscBytes("/v", {1}), QHostAddress(from), quint16(port));
        in.clock.advance(9s);
        QCOMPARE(in.values, heard ? QList<int>{1} : QList<int>{});
        // The watch heard the device, or counts the silence from the start.
        QCOMPARE(in.drops == 0, heard);
    }

    // A listener may wait for an answer in a loop of its own, which reads
    // the socket in a pass inside the one that called it; the device's
    // message before it is heard all the same.
    void heardAroundANestedPass_data()
    {
        QTest::addColumn<QString>("nestedFrom");
        QTest::newRow("the nested pass hears a stranger") << "10.0.0.7";
        QTest::newRow("the nested pass hears the device") << "127.0.0.1";
    }
    void heardAroundANestedPass()
    {
        QFETCH(QString, nestedFrom);
        Intake in;
        OscRegistry::instance().registerListener(QStringLiteral("/v"), [&in, nestedFrom](const OscArgs& args) {
            if (args.first().toInt() != 1)
                return;
            const RequestQueue::Turn turn(RequestQueue::instance());
            in.socket.deliver(oscBytes("/v", {2}), QHostAddress(nestedFrom), 9000);
        });
        in.watch.start();
        in.clock.advance(9s);
        in.socket.deliver(oscBytes("/v", {1}));
        in.clock.advance(9s);
        QCOMPARE(in.values.first(), 1);
        QCOMPARE(in.drops, 0);
    }

    // One line a second at most, counting the datagrams it left out.
    void strangersReportedOnceASecond()
    {
        Intake in;
        ConsoleCapture console;
        const QHostAddress stranger(QStringLiteral("10.0.0.7"));
        // Three arrive together and are read in one pass.
        for (int i = 0; i < 2; ++i)
            in.socket.queue(oscBytes("/v", {i}), stranger, 5000);
        in.socket.deliver(oscBytes("/v", {2}), stranger, 5000);
        in.clock.advance(1s);
        in.socket.deliver(oscBytes("/v", {9}), stranger, 5000);
        QCOMPARE(console.lines,
            (QStringList{QStringLiteral("Ignored a datagram from 10.0.0.7:5000: not the connected device"),
                QStringLiteral("Ignored a datagram from 10.0.0.7:5000: not the connected device"
                               " (2 more ignored since the last report)")}));
        QVERIFY(in.values.isEmpty());
    }

    void ackGoesToTheLinkNotTheRegistry()
    {
        Intake in;
        in.socket.deliver(oscBytes("/ack"));
        in.clock.advance(FrameTick::kFrame);
        in.socket.deliver(bundleOf({oscBytes("/ack"), oscBytes("/v", {4})}));
        QCOMPARE(in.acks, 2);
        QCOMPARE(in.values, QList<int>{4});
    }

    void brokenElementsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QString>("line");
        QTest::newRow("a broken message") << QByteArray("/v\0\0,i\0", 7) << QList<int>{} << "Error parsing packet (";
        QTest::newRow("a broken element between two")
            << bundleOf({oscBytes("/v", {1}), QByteArray("/v\0\0,i\0\0", 8), oscBytes("/v", {3})}) << QList<int>{1, 3}
            << "Bundle element parse error: ";
    }
    void brokenElementsAreSkipped()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QList<int>, values);
        QFETCH(QString, line);
        Intake in;
        ConsoleCapture console;
        in.socket.deliver(datagram);
        QCOMPARE(in.values, values);
        QCOMPARE(console.count(line), 1);
    }

    // A listener drops the link half-way through a bundle: the rest of it and
    // what else waits is not heard; a socket that is not the bound one is
    // read empty.
    void passEndsWithItsSocket()
    {
        Intake in;
        std::unique_ptr<velto::DatagramSocket> dropped;
        OscRegistry::instance().registerListener(QStringLiteral("/v"), [&in, &dropped](const OscArgs& args) {
            if (args.first().toInt() == 2)
                dropped = std::move(in.scripted.peer.socket);
        });
        in.socket.queue(bundleOf({oscBytes("/v", {1}), oscBytes("/v", {2}), oscBytes("/v", {3})}));
        in.socket.queue(oscBytes("/v", {4}));
        in.intake.onReadable(&in.socket);
        QCOMPARE(in.values, (QList<int>{1, 2}));
        QCOMPARE(in.socket.incoming.size(), size_t(1));
        in.intake.onReadable(&in.socket);
        QVERIFY(in.socket.incoming.empty());
        QCOMPARE(in.values, (QList<int>{1, 2}));
    }
};

QTEST_GUILESS_MAIN(DatagramIntakeTest)
#include "tst_datagram_intake.moc"
