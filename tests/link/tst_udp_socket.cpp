// The link's own UDP socket over real loopback: bursts longer than one
// batch read whole and in order, a 60 KiB datagram whole between small ones,
// each datagram's sender when two interleave, one read event for datagrams
// left waiting (and no wake-ups while they wait), IPv6, sends and close.
#include "app/link/network_socket.h"
#include "tests/support/socket_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <memory>

using velto::DatagramSocket;
using velto::ReceivedDatagram;
using velto::test::waitOnSocket;

namespace {

// `size` bytes that say which datagram they are: its index in the first
// four, then a pattern that moves with it.
QByteArray numberedBytes(int index, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((index * 7 + i) & 0xff);
    if (size >= 4)
        qToBigEndian<qint32>(index, bytes.data());
    return bytes;
}

// The link's socket, bound; the test's reads go through it the way the
// intake's do: a read, then a look whether another waits.
struct BoundSocket {
    std::unique_ptr<DatagramSocket> socket = velto::createUdpDatagramSocket();
    int readEvents = 0;

    explicit BoundSocket(QAbstractSocket::NetworkLayerProtocol family = QAbstractSocket::IPv4Protocol)
    {
        bound = socket->bind(family);
        QObject::connect(socket.get(), &DatagramSocket::readyRead, [this] { ++readEvents; });
    }
    // Everything waiting now, read as the intake reads it.
    QList<ReceivedDatagram> readAll()
    {
        QList<ReceivedDatagram> out;
        ReceivedDatagram datagram;
        while (socket->readDatagram(&datagram)) {
            out << datagram;
            if (!socket->hasPendingDatagrams())
                break;
        }
        return out;
    }
    // Reads until `count` have come, or the socket wait runs out.
    QList<ReceivedDatagram> readCount(int count)
    {
        QList<ReceivedDatagram> out;
        (void)waitOnSocket([&] {
            out << readAll();
            return out.size() >= count;
        });
        return out;
    }
    bool bound = false;
};

// Runs the event loop, blocking in it as the program does, for `ms`;
// counts the loop's wake-ups meanwhile.
int wakeUpsDuring(int ms)
{
    int wakeUps = 0;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    const auto counted = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&wakeUps] { ++wakeUps; });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(counted);
    return wakeUps;
}

} // namespace

class UdpSocketTest : public QObject {
    Q_OBJECT
private slots:
    void burstArrivesWholeAndInOrder_data();
    void burstArrivesWholeAndInOrder();
    void largeDatagramsArriveWhole();
    void interleavedSendersAreToldApart_data();
    void interleavedSendersAreToldApart();
    void waitingDatagramsGiveOneReadEvent();
    void shortBatchEndsTheReadEvent_data();
    void shortBatchEndsTheReadEvent();
    void loopInReaderBeforeItReadsIsNotWoken();
    void ipv6();
    void sends_data();
    void sends();
    void closedSocketReadsNothing();
};

void UdpSocketTest::burstArrivesWholeAndInOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::newRow("one") << 1 << 16;
    QTest::newRow("one short of a batch") << 31 << 16;
    QTest::newRow("a batch") << 32 << 16;
    QTest::newRow("one past a batch") << 33 << 16;
    QTest::newRow("several batches") << 150 << 64;
    QTest::newRow("empty datagrams") << 40 << 0;
}

// Sent before any read, so they wait together and several reads of the
// kernel's queue hand them out.
void UdpSocketTest::burstArrivesWholeAndInOrder()
{
    QFETCH(int, count);
    QFETCH(int, size);
    BoundSocket in;
    QVERIFY(in.bound);
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    for (int i = 0; i < count; ++i)
        QCOMPARE(sender.writeDatagram(numberedBytes(i, size), QHostAddress::LocalHost, in.socket->localPort()), qint64(size));

    const QList<ReceivedDatagram> got = in.readCount(count);
    QCOMPARE(got.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(got[i].data, numberedBytes(i, size));
        QCOMPARE(got[i].sender, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(got[i].senderPort, sender.localPort());
    }
    QVERIFY(!in.socket->hasPendingDatagrams());
}

void UdpSocketTest::largeDatagramsArriveWhole()
{
    BoundSocket in;
    QVERIFY(in.bound);
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    // A bundle's worth between messages, twice, and the largest IPv4 allows.
    const QList<int> sizes = {16, 60 * 1024, 20, 60 * 1024, 24, 65507, 28};
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(sender.writeDatagram(numberedBytes(i, sizes[i]), QHostAddress::LocalHost, in.socket->localPort()),
                 qint64(sizes[i]));

    const QList<ReceivedDatagram> got = in.readCount(int(sizes.size()));
    QCOMPARE(got.size(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i)
        QVERIFY2(got[i].data == numberedBytes(i, sizes[i]),
                 qPrintable(QStringLiteral("datagram %1: %2 bytes").arg(i).arg(got[i].data.size())));
}

void UdpSocketTest::interleavedSendersAreToldApart_data()
{
    QTest::addColumn<QHostAddress>("other");
    QTest::addColumn<bool>("samePort");
    QTest::newRow("another port on the same address") << QHostAddress(QHostAddress::LocalHost) << false;
    QTest::newRow("the same port on another address") << QHostAddress(QStringLiteral("127.0.0.2")) << true;
}

// Each datagram names its sender, however the two alternate within a batch.
void UdpSocketTest::interleavedSendersAreToldApart()
{
    QFETCH(QHostAddress, other);
    QFETCH(bool, samePort);
    BoundSocket in;
    QVERIFY(in.bound);
    QUdpSocket first;
    QVERIFY(first.bind(QHostAddress::LocalHost, 0));
    QUdpSocket second;
    if (!second.bind(other, samePort ? first.localPort() : 0))
        QSKIP("cannot bind the second sender's address on this loopback");

    // Runs of one, two and three from each side.
    QList<QUdpSocket*> order;
    for (int run = 1; run <= 3; ++run) {
        for (int i = 0; i < run; ++i)
            order << &first;
        for (int i = 0; i < run; ++i)
            order << &second;
    }
    order << &first;
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(order[i]->writeDatagram(numberedBytes(i, 8), QHostAddress::LocalHost, in.socket->localPort()), qint64(8));

    const QList<ReceivedDatagram> got = in.readCount(int(order.size()));
    QCOMPARE(got.size(), order.size());
    for (int i = 0; i < order.size(); ++i) {
        QCOMPARE(got[i].data, numberedBytes(i, 8));
        QCOMPARE(got[i].sender, order[i]->localAddress());
        QCOMPARE(got[i].senderPort, order[i]->localPort());
    }
}

// The intake leaves datagrams for up to a frame: meanwhile the socket must
// not keep waking the loop, nor lose the read event for what a read left.
void UdpSocketTest::waitingDatagramsGiveOneReadEvent()
{
    BoundSocket in;
    QVERIFY(in.bound);
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    const auto send = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            sender.writeDatagram(numberedBytes(i, 8), QHostAddress::LocalHost, in.socket->localPort());
    };

    // Nothing read: one event, however many come, and the loop sleeps.
    send(0, 3);
    QVERIFY(waitOnSocket([&] { return in.readEvents > 0; }));
    send(3, 3);
    QVERIFY(wakeUpsDuring(50) < 10);
    QCOMPARE(in.readEvents, 1);

    // One read of six: one event for the five left, then quiet again.
    ReceivedDatagram datagram;
    QVERIFY(in.socket->readDatagram(&datagram));
    QCOMPARE(datagram.data, numberedBytes(0, 8));
    QVERIFY(waitOnSocket([&] { return in.readEvents > 1; }));
    QVERIFY(wakeUpsDuring(50) < 10);
    QCOMPARE(in.readEvents, 2);

    // All read: the next datagram gives the next event.
    const QList<ReceivedDatagram> rest = in.readAll();
    QCOMPARE(rest.size(), 5);
    QCOMPARE(rest.last().data, numberedBytes(5, 8));
    QVERIFY(wakeUpsDuring(20) < 10);
    QCOMPARE(in.readEvents, 2);
    send(6, 1);
    QVERIFY(waitOnSocket([&] { return in.readEvents > 2; }));
    QCOMPARE(in.readAll().size(), 1);
    QVERIFY(wakeUpsDuring(50) < 10);
    QCOMPARE(in.readEvents, 3);
}

void UdpSocketTest::shortBatchEndsTheReadEvent_data()
{
    QTest::addColumn<int>("waiting");
    QTest::addColumn<bool>("shortBatch");
    QTest::newRow("one") << 1 << true;
    QTest::newRow("one short of a batch") << 31 << true;
    QTest::newRow("more than a batch") << 40 << false;
}

// Inside a read event, a read whose batch came back short saw the socket
// empty: the look after it says so, and what came since brings the next
// event. A full batch says nothing of what is behind it.
void UdpSocketTest::shortBatchEndsTheReadEvent()
{
    QFETCH(int, waiting);
    QFETCH(bool, shortBatch);
    BoundSocket in;
    QVERIFY(in.bound);
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    const auto send = [&](int index) {
        sender.writeDatagram(numberedBytes(index, 8), QHostAddress::LocalHost, in.socket->localPort());
    };
    QList<int> readPerEvent;
    QList<QByteArray> got;
    QObject::connect(in.socket.get(), &DatagramSocket::readyRead, [&] {
        ReceivedDatagram datagram;
        int read = 0;
        while (in.socket->readDatagram(&datagram)) {
            got << datagram.data;
            // One more once the first is read: on loopback it is in the
            // socket before the look.
            if (++read == 1 && readPerEvent.isEmpty())
                send(waiting);
            if (!in.socket->hasPendingDatagrams())
                break;
        }
        readPerEvent << read;
    });
    for (int i = 0; i < waiting; ++i)
        send(i);

    QVERIFY(waitOnSocket([&] { return got.size() >= waiting + 1; }));
    QCOMPARE(got.size(), waiting + 1);
    for (int i = 0; i <= waiting; ++i)
        QCOMPARE(got[i], numberedBytes(i, 8));
    if (shortBatch)
        QCOMPARE(readPerEvent, (QList<int>{waiting, 1}));
    else
        QVERIFY(readPerEvent.first() >= waiting);
    QVERIFY(wakeUpsDuring(20) < 10);
    QVERIFY(!in.socket->hasPendingDatagrams());
}

// A reader that runs a loop of its own before it reads is not woken again
// for the same datagrams inside it; its read afterwards gets them all.
void UdpSocketTest::loopInReaderBeforeItReadsIsNotWoken()
{
    BoundSocket in;
    QVERIFY(in.bound);
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    int depth = 0;
    int deepest = 0;
    int wakeUpsInside = 0;
    QList<ReceivedDatagram> got;
    QObject::connect(in.socket.get(), &DatagramSocket::readyRead, [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (depth == 1 && got.isEmpty())
            wakeUpsInside = wakeUpsDuring(50);
        got << in.readAll();
        --depth;
    });
    for (int i = 0; i < 3; ++i)
        sender.writeDatagram(numberedBytes(i, 8), QHostAddress::LocalHost, in.socket->localPort());
    QVERIFY(waitOnSocket([&] { return got.size() >= 3; }));
    QCOMPARE(deepest, 1);
    QVERIFY(wakeUpsInside < 10);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(got[i].data, numberedBytes(i, 8));

    // And the next datagram still gives its event.
    sender.writeDatagram(numberedBytes(3, 8), QHostAddress::LocalHost, in.socket->localPort());
    QVERIFY(waitOnSocket([&] { return got.size() >= 4; }));
    QCOMPARE(got.last().data, numberedBytes(3, 8));
}

void UdpSocketTest::ipv6()
{
    QUdpSocket peer;
    if (!peer.bind(QHostAddress::LocalHostIPv6, 0))
        QSKIP("no IPv6 loopback on this machine");
    BoundSocket in(QAbstractSocket::IPv6Protocol);
    QVERIFY2(in.bound, qPrintable(in.socket->errorString()));
    const quint16 port = in.socket->localPort();
    QVERIFY(port != 0);
    // Our port is ours alone.
    QUdpSocket intruder;
    QVERIFY(!intruder.bind(QHostAddress::AnyIPv6, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));

    for (int i = 0; i < 3; ++i)
        QCOMPARE(peer.writeDatagram(numberedBytes(i, 12), QHostAddress::LocalHostIPv6, port), qint64(12));
    const QList<ReceivedDatagram> got = in.readCount(3);
    QCOMPARE(got.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(got[i].data, numberedBytes(i, 12));
        QCOMPARE(got[i].sender, QHostAddress(QHostAddress::LocalHostIPv6));
        QCOMPARE(got[i].senderPort, peer.localPort());
    }

    // And back to the sender as it was reported.
    QCOMPARE(in.socket->writeDatagram(numberedBytes(9, 20), got[0].sender, got[0].senderPort), qint64(20));
    QVERIFY(waitOnSocket([&] { return peer.hasPendingDatagrams(); }));
    QCOMPARE(peer.receiveDatagram().data(), numberedBytes(9, 20));
}

void UdpSocketTest::sends_data()
{
    QTest::addColumn<QHostAddress>("to");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("arrives");
    QTest::newRow("a message") << QHostAddress(QHostAddress::LocalHost) << 32 << true;
    QTest::newRow("the largest IPv4 datagram") << QHostAddress(QHostAddress::LocalHost) << 65507 << true;
    QTest::newRow("too large for UDP") << QHostAddress(QHostAddress::LocalHost) << 70000 << false;
    QTest::newRow("an IPv6 address on an IPv4 socket") << QHostAddress(QHostAddress::LocalHostIPv6) << 32 << false;
}

// All of it written, or -1 with a reason.
void UdpSocketTest::sends()
{
    QFETCH(QHostAddress, to);
    QFETCH(int, size);
    QFETCH(bool, arrives);
    BoundSocket out;
    QVERIFY(out.bound);
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    const qint64 written = out.socket->writeDatagram(numberedBytes(1, size), to, peer.localPort());
    if (!arrives) {
        QCOMPARE(written, qint64(-1));
        QVERIFY(!out.socket->errorString().isEmpty());
        return;
    }
    QCOMPARE(written, qint64(size));
    QVERIFY(waitOnSocket([&] { return peer.hasPendingDatagrams(); }));
    const QNetworkDatagram got = peer.receiveDatagram();
    QCOMPARE(got.data(), numberedBytes(1, size));
    QCOMPARE(got.senderPort(), int(out.socket->localPort()));
}

void UdpSocketTest::closedSocketReadsNothing()
{
    BoundSocket in;
    QVERIFY(in.bound);
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    for (int i = 0; i < 3; ++i)
        sender.writeDatagram(numberedBytes(i, 8), QHostAddress::LocalHost, in.socket->localPort());
    QVERIFY(waitOnSocket([&] { return in.readEvents > 0; }));
    ReceivedDatagram datagram;
    QVERIFY(in.socket->readDatagram(&datagram));

    // What the last read left is gone with the socket, and no event comes.
    in.socket->close();
    QVERIFY(!in.socket->hasPendingDatagrams());
    QVERIFY(!in.socket->readDatagram(&datagram));
    QCOMPARE(in.socket->localPort(), quint16(0));
    wakeUpsDuring(20);
    QCOMPARE(in.readEvents, 1);
}

QTEST_GUILESS_MAIN(UdpSocketTest)
#include "tst_udp_socket.moc"
