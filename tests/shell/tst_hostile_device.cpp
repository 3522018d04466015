// The program's whole screen against a hostile device: the handshake goes
// as usual, then every answer and a storm of unasked datagrams carry
// hostile content while every page of the rail is shown in turn. The link
// must keep its keep-alive period, the window must keep turning, and the
// program must not ask more than its pacing allows.
#include "app/link/osc_registry.h"
#include "app/shell/home_page.h"
#include "tests/support/sim_hostile.h"
#include "tests/support/simulated_device.h"
#include "tests/support/stall_watch.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace velto;
using Kind = velto::sim::SimHostile::Kind;

namespace {

constexpr int kPages = 9;
constexpr qint64 kMaxKeepAliveGapMs = 3500;

struct HostileBench : test::SimulatedDevice {
    sim::SimHostile* hostile = nullptr;
    MyHomePage* home = nullptr;

    bool start(quint32 seed)
    {
        hostile = sim::installHostileHandlers(sim, seed);
        root.resize(1200, 800);
        home = new MyHomePage(&root);
        root.setContent(home);
        root.show();
        return QTest::qWaitForWindowExposed(&root) && connect();
    }
    // Lets the event loop run for `ms` of real time.
    static void run(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The longest gap between the program's keep-alives, from `fromMs` on.
    qint64 longestKeepAliveGap(qint64 fromMs) const
    {
        qint64 last = fromMs;
        qint64 longest = 0;
        for (const sim::SimMessage& m : sim.receivedOn(QStringLiteral("/ack"))) {
            if (m.atMs < fromMs)
                continue;
            longest = std::max(longest, m.atMs - last);
            last = m.atMs;
        }
        return longest;
    }
};

} // namespace

class HostileDeviceTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void familyIsRepeatable();
    void everyPageUnderTheStorm_data();
    void everyPageUnderTheStorm();
};

void HostileDeviceTest::familyIsRepeatable()
{
    // The same seed gives the same bytes, kind by kind; the kinds differ.
    sim::DeviceSim a;
    sim::DeviceSim b;
    sim::SimHostile first(a, 7);
    sim::SimHostile second(b, 7);
    QSet<QByteArray> seen;
    for (int k = 0; k < sim::SimHostile::kKinds; ++k) {
        const QByteArray bytes = first.datagram(Kind(k), QStringLiteral("/send/1/shape/rotation"));
        QCOMPARE(second.datagram(Kind(k), QStringLiteral("/send/1/shape/rotation")), bytes);
        QVERIFY(!bytes.isEmpty() && bytes.size() <= 65507);
        seen.insert(bytes);
    }
    QCOMPARE(seen.size(), sim::SimHostile::kKinds);
}

void HostileDeviceTest::everyPageUnderTheStorm_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("perSecond");
    QTest::newRow("seed 1, 140 a second") << 1u << 140;
    QTest::newRow("seed 2, 400 a second") << 2u << 400;
}

void HostileDeviceTest::everyPageUnderTheStorm()
{
    QFETCH(quint32, seed);
    QFETCH(int, perSecond);
    HostileBench b;
    QVERIFY(b.start(seed));
    b.run(500);
    const qint64 from = b.sim.received().isEmpty() ? 0 : b.sim.received().last().atMs;
    const int sentBefore = int(b.sim.received().size());
    b.hostile->setStormRate(perSecond);
    test::StallWatch stalls;
    QElapsedTimer clock;
    clock.start();
    // Every page of the rail in turn, each shown for a while.
    for (int round = 0; round < 2; ++round) {
        for (int page = 0; page < kPages; ++page) {
            b.home->select(page);
            b.run(800);
            QVERIFY2(b.network.isConnected(), qPrintable(QStringLiteral("page %1").arg(page)));
        }
    }
    const double seconds = double(clock.elapsed()) / 1000;
    b.hostile->setStormRate(0);
    QVERIFY(b.hostile->stormSent() > 0);
    // A page shown within a second of its click: no turn of the loop as long.
    QVERIFY2(stalls.longestMs() < 1000, qPrintable(QString::number(stalls.longestMs())));
    const qint64 gap = b.longestKeepAliveGap(from);
    QVERIFY2(gap <= kMaxKeepAliveGapMs, qPrintable(QString::number(gap)));
    // The program sends in frames of 33 ms at most; what it asks per second
    // stays far from what a flood of requests would be.
    const double perSecondSent = double(b.sim.received().size() - sentBefore) / seconds;
    QVERIFY2(perSecondSent < 2000, qPrintable(QString::number(perSecondSent)));
}

QTEST_MAIN(HostileDeviceTest)
#include "tst_hostile_device.moc"
