// The simulator's own behaviour over real UDP: what later link tests rely on.
#include "app/storage/font_store.h"
#include "tests/support/device_sim.h"
#include "tests/support/sim_assets.h"
#include "tests/support/sim_flash.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

using velto::sim::DeviceSim;
using velto::sim::SimMessage;

namespace {

struct Client {
    QUdpSocket socket;
    Client() { socket.bind(QHostAddress::LocalHost, 0); }

    void send(const DeviceSim& sim, const QString& address, const QVariantList& args = {})
    {
        socket.writeDatagram(velto::sim::encodeWithLiblo(address, args), QHostAddress::LocalHost, sim.port());
    }

    // Every message that arrives within `ms`, with the port it came from.
    QList<SimMessage> collect(int ms)
    {
        QList<SimMessage> out;
        QElapsedTimer t;
        t.start();
        // Everything within the window, so the whole window is waited.
        while (t.elapsed() < ms) {
            QTest::qWait(5);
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
        }
        return out;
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
    const auto got = c.collect(100);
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
    auto got = c.collect(100);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].typeTags, QStringLiteral("f"));
    QCOMPARE(got[0].args[0].toFloat(), 0.25f);

    c.send(sim, QStringLiteral("/send/1/shape/pos/x"));
    got = c.collect(100);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].address, QStringLiteral("/send/1/shape/pos/x"));
    QCOMPARE(got[0].args[0].toFloat(), 0.25f);

    // Nothing held: no answer.
    c.send(sim, QStringLiteral("/never/set"));
    QVERIFY(c.collect(60).isEmpty());
    QCOMPARE(sim.received().size(), 3);
}

void DeviceSimTest::silentAndDroppingRecordWhatTheyShould()
{
    DeviceSim sim;
    QVERIFY(sim.start());
    Client c;
    sim.setSilent(true);
    c.send(sim, QStringLiteral("/sync"));
    QVERIFY(c.collect(80).isEmpty());
    QCOMPARE(sim.receivedOn(QStringLiteral("/sync")).size(), 1);

    sim.setSilent(false);
    sim.setDropShare(1.0);
    c.send(sim, QStringLiteral("/ack"));
    QVERIFY(c.collect(80).isEmpty());
    QCOMPARE(sim.receivedOn(QStringLiteral("/ack")).size(), 0);

    sim.setDropShare(0);
    sim.setDelayMs(150);
    c.send(sim, QStringLiteral("/ack"));
    QVERIFY(c.collect(60).isEmpty());
    QCOMPARE(c.collect(250).size(), 1);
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
    const auto got = c.collect(100);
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
    QCOMPARE(c.collect(100).size(), 0);
    assets->setFontInfoSizes(QStringLiteral("16,24"));
    c.send(sim, QStringLiteral("/assets/fonts/info"), {0});
    c.send(sim, QStringLiteral("/assets/fonts/info"), {1});
    c.send(sim, QStringLiteral("/assets/fonts/count"));
    const auto got = c.collect(100);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].args, (QVariantList{0, QStringLiteral("Inter\x1F" "Bold\x1F" "16,24")}));
    QCOMPARE(got[1].args, (QVariantList{1}));
}

QTEST_GUILESS_MAIN(DeviceSimTest)
#include "tst_device_sim.moc"
