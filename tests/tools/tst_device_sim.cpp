// The simulator's own behaviour over real UDP: what later link tests rely on.
#include "app/storage/font_store.h"
#include "tests/support/device_sim.h"
#include "tests/support/sim_assets.h"
#include "tests/support/sim_flash.h"
#include "tests/support/socket_wait.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>

using velto::sim::DeviceSim;
using velto::sim::SimMessage;

namespace {

struct Client {
    QUdpSocket socket;
    // Sends the marker behind what `socket` sent, from a port of its own,
    // so that its answer is never taken for one of theirs.
    QUdpSocket markerSocket;
    Client()
    {
        socket.bind(QHostAddress::LocalHost, 0);
        markerSocket.bind(QHostAddress::LocalHost, 0);
    }

    void send(const DeviceSim& sim, const QString& address, const QVariantList& args = {})
    {
        socket.writeDatagram(velto::sim::encodeWithLiblo(address, args), QHostAddress::LocalHost, sim.port());
    }

    // Every answer to what was sent so far, with the port it came from. The
    // simulator answers in order, so once a /sync sent behind them is
    // answered, they are in.
    QList<SimMessage> answers(const DeviceSim& sim)
    {
        markerSocket.writeDatagram(velto::sim::encodeWithLiblo(QStringLiteral("/sync"), {}), QHostAddress::LocalHost,
                                   sim.port());
        if (!velto::test::waitOnSocket([this] { return markerSocket.hasPendingDatagrams(); })) {
            SimMessage lost;
            lost.address = QStringLiteral("(the marker was never answered)");
            return {lost};
        }
        markerSocket.receiveDatagram();
        return take();
    }

    // The messages in the socket now.
    QList<SimMessage> take()
    {
        QList<SimMessage> out;
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            QList<SimMessage> msgs;
            if (velto::sim::decodeWithLiblo(d.data(), &msgs)) {
                for (auto& m : msgs) {
                    m.fromPort = quint16(d.senderPort());
                    out << m;
                }
            }
        }
        return out;
    }

    // What the simulator heard from `socket`, the markers left out.
    qsizetype heard(const DeviceSim& sim) const
    {
        return std::count_if(sim.received().cbegin(), sim.received().cend(),
                             [this](const SimMessage& m) { return m.fromPort == socket.localPort(); });
    }
};

} // namespace

class DeviceSimTest : public QObject {
    Q_OBJECT
private slots:
    void answersSyncAndAckFromListeningPort_data();
    void answersSyncAndAckFromListeningPort();
    void setEchoesAndQueryAnswersHeldValue();
    void silentAndDroppingRecordWhatTheyShould();
    void handlerFamilyTakesItsPrefix();
    void bundlesAreSplit();
    void burstIsHeardWholeAndInOrder_data();
    void burstIsHeardWholeAndInOrder();
    void fontInfoComesFromTheFlashStore();
};

void DeviceSimTest::answersSyncAndAckFromListeningPort_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("/sync") << QStringLiteral("/sync");
    QTest::newRow("/ack") << QStringLiteral("/ack");
}

void DeviceSimTest::answersSyncAndAckFromListeningPort()
{
    QFETCH(QString, address);
    DeviceSim sim;
    QVERIFY(sim.start());
    Client c;
    c.send(sim, address);
    const auto got = c.answers(sim);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].address, QStringLiteral("/ack"));
    QVERIFY(got[0].args.isEmpty());
    QCOMPARE(got[0].fromPort, sim.port());
}

void DeviceSimTest::setEchoesAndQueryAnswersHeldValue()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    Client c;
    c.send(sim, QStringLiteral("/send/1/shape/pos/x"), {0.25f});
    auto got = c.answers(sim);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].typeTags, QStringLiteral("f"));
    QCOMPARE(got[0].args[0].toFloat(), 0.25f);

    c.send(sim, QStringLiteral("/send/1/shape/pos/x"));
    got = c.answers(sim);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].address, QStringLiteral("/send/1/shape/pos/x"));
    QCOMPARE(got[0].args[0].toFloat(), 0.25f);

    // Nothing held: no answer.
    c.send(sim, QStringLiteral("/never/set"));
    QVERIFY(c.answers(sim).isEmpty());
    QCOMPARE(c.heard(sim), 3);
}

void DeviceSimTest::silentAndDroppingRecordWhatTheyShould()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    Client c;
    sim.setSilent(true);
    c.send(sim, QStringLiteral("/sync"));
    // Recorded and handled in one go: had it answered, the answer would be
    // ahead of the marker's.
    QTRY_COMPARE(sim.receivedOn(QStringLiteral("/sync")).size(), 1);
    sim.setSilent(false);
    QVERIFY(c.answers(sim).isEmpty());

    // Half of what comes in is lost: with a seed that loses the first
    // datagram and keeps the next, the marker comes back behind a message
    // that left no trace and got no answer.
    quint32 seed = 1;
    for (;; ++seed) {
        QRandomGenerator draws(seed);
        if (draws.generateDouble() < 0.5 && draws.generateDouble() >= 0.5)
            break;
    }
    sim.setRandomSeed(seed);
    sim.setDropShare(0.5);
    c.send(sim, QStringLiteral("/ack"));
    QVERIFY(c.answers(sim).isEmpty());
    QCOMPARE(sim.receivedOn(QStringLiteral("/ack")).size(), 0);

    sim.setDropShare(0);
    sim.setDelayMs(150);
    QElapsedTimer sent;
    sent.start();
    c.send(sim, QStringLiteral("/ack"));
    QVERIFY(velto::test::waitOnSocket([&c] { return c.socket.hasPendingDatagrams(); }));
    // A timer of 150 ms that may fire a few per cent early.
    QVERIFY2(sent.elapsed() >= 140, qPrintable(QString::number(sent.elapsed())));
    QCOMPARE(c.answers(sim).size(), 1);
}

void DeviceSimTest::handlerFamilyTakesItsPrefix()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    sim.addHandler(QStringLiteral("/assets/"), [](DeviceSim& s, const SimMessage& m) {
        s.reply(m, m.address, {QStringLiteral("generic")});
        return true;
    });
    sim.addHandler(QStringLiteral("/assets/usage"), [](DeviceSim& s, const SimMessage& m) {
        s.reply(m, m.address, {7, 9});
        return true;
    });
    Client c;
    c.send(sim, QStringLiteral("/assets/usage"));
    c.send(sim, QStringLiteral("/assets/fonts/count"));
    const auto got = c.answers(sim);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].typeTags, QStringLiteral("ii"));
    QCOMPARE(got[1].args[0].toString(), QStringLiteral("generic"));
}

void DeviceSimTest::bundlesAreSplit()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    sim.setEchoSets(false);
    // Handling one message takes time; the next one of the datagram still
    // arrived with it.
    sim.addHandler(QStringLiteral("/a"), [](DeviceSim&, const SimMessage&) {
        QThread::msleep(3);
        return false;
    });
    Client c;
    const QByteArray bundle = velto::sim::bundleOf({velto::sim::encodeWithLiblo(QStringLiteral("/a"), {1}),
                                                    velto::sim::encodeWithLiblo(QStringLiteral("/b"), {QStringLiteral("x")})});
    c.socket.writeDatagram(bundle, QHostAddress::LocalHost, sim.port());
    QTRY_COMPARE(sim.received().size(), 2);
    QVERIFY(sim.received()[0].inBundle);
    QCOMPARE(sim.received()[1].atMs, sim.received()[0].atMs);
    QCOMPARE(sim.value(QStringLiteral("/b")).value(0).toString(), QStringLiteral("x"));
    QCOMPARE(sim.datagramCount(), 1);
}

void DeviceSimTest::burstIsHeardWholeAndInOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("five") << 5;
    QTest::newRow("seventeen") << 17;
}

// Datagrams that wait together, from two senders in turn, on addresses and
// with type tags that change from one to the next: each is heard as sent,
// from its own sender, and answered there.
void DeviceSimTest::burstIsHeardWholeAndInOrder()
{
    QFETCH(int, count);
    DeviceSim sim;
    QVERIFY(sim.start());
    Client clients[2];
    const auto addressOf = [](int i) { return i % 3 == 0 ? QStringLiteral("/burst/a") : QStringLiteral("/burst/long/b"); };
    const auto argsOf = [](int i) { return i % 2 == 0 ? QVariantList{i} : QVariantList{QString::number(i), i}; };
    // Written before the simulator's loop turns, so they wait in its socket.
    for (int i = 0; i < count; ++i)
        clients[i % 2].send(sim, addressOf(i), argsOf(i));
    QTRY_COMPARE(sim.received().size(), count);
    for (int i = 0; i < count; ++i) {
        const SimMessage& m = sim.received()[i];
        QCOMPARE(m.address, addressOf(i));
        QCOMPARE(m.typeTags, i % 2 == 0 ? QStringLiteral("i") : QStringLiteral("si"));
        QCOMPARE(m.args, argsOf(i));
        QCOMPARE(m.fromPort, clients[i % 2].socket.localPort());
        QCOMPARE(m.from, QHostAddress(QHostAddress::LocalHost));
    }
    QCOMPARE(sim.datagramCount(), count);
    for (int c = 0; c < 2; ++c) {
        const QList<SimMessage> answers = clients[c].answers(sim);
        QCOMPARE(answers.size(), (count + 1 - c) / 2);
        for (qsizetype k = 0; k < answers.size(); ++k) {
            const int i = int(k) * 2 + c;
            QCOMPARE(answers[k].address, addressOf(i));
            QCOMPARE(answers[k].args, argsOf(i));
        }
    }
}

void DeviceSimTest::fontInfoComesFromTheFlashStore()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    velto::sim::SimFlash* flash = velto::sim::installFlashHandlers(sim);
    velto::sim::SimAssets* assets = velto::sim::installAssetHandlers(sim, flash);
    auto store = velto::FontStore::appendFont(flash->bytes(0, 16), QStringLiteral("Inter"), QStringLiteral("Bold"),
                                              QByteArray(100, 'x'));
    QVERIFY(store.ok());
    flash->setBytes(0, store.takeValue());
    Client c;
    // Suites that set their own catalogue get no answer from the store.
    c.send(sim, QStringLiteral("/assets/fonts/info"), {0});
    QCOMPARE(c.answers(sim).size(), 0);
    assets->setFontInfoSizes(QStringLiteral("16,24"));
    c.send(sim, QStringLiteral("/assets/fonts/info"), {0});
    c.send(sim, QStringLiteral("/assets/fonts/info"), {1});
    c.send(sim, QStringLiteral("/assets/fonts/count"));
    const auto got = c.answers(sim);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].args, (QVariantList{0, QStringLiteral("Inter\x1F" "Bold\x1F" "16,24")}));
    QCOMPARE(got[1].args, (QVariantList{1}));
}

QTEST_GUILESS_MAIN(DeviceSimTest)
#include "tst_device_sim.moc"
