// The program's whole screen against a hostile device: the handshake goes
// as usual, then every answer and a storm of unasked datagrams carry
// hostile content while every page of the rail is shown in turn. Time is
// the link's fake clock, so what is checked is what the program decides,
// not how fast this machine is: keep-alives keep their period, the link
// stays up, the program asks no more than its pacing allows, and nothing
// the storm names is kept. How long a click takes under a storm is the
// storm benchmark's to measure.
#include "app/link/osc_registry.h"
#include "app/shell/my_home_page.h"
#include "app/shell/page_destinations.h"
#include "tests/support/shell_window.h"
#include "tests/support/sim_hostile.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

using namespace velto;
using namespace std::chrono_literals;
using Kind = velto::sim::SimHostile::Kind;
using std::chrono::microseconds;

namespace {

constexpr int kPages = kOscLogIndex + 1;
constexpr auto kStep = 100ms;
constexpr int kStepsPerPage = 30;
// The keep-alive's period is 3 s; a send that waits behind a flood of
// requests or a loop held by hostile text would stretch it.
constexpr auto kMaxKeepAliveGap = 3500ms;
// Far above what the pages ask of a device that answers, far below a
// catalogue asking for every place a hostile count claims.
constexpr int kMaxRequestsPerSecond = 400;

// The longest gap between stamps, from `from` on.
microseconds longestGap(const QList<microseconds>& stamps, microseconds from, microseconds to)
{
    microseconds longest{0};
    microseconds last = from;
    for (microseconds at : stamps) {
        longest = std::max(longest, at - last);
        last = at;
    }
    return std::max(longest, to - last);
}

struct Request {
    microseconds at;
    QString address;
};

// The most requests in any second, and what they asked for most.
std::pair<int, QString> busiestSecond(const QList<Request>& requests)
{
    int most = 0;
    qsizetype busiestFrom = 0;
    qsizetype first = 0;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        while (requests[i].at - requests[first].at >= 1s)
            ++first;
        if (int(i - first + 1) > most) {
            most = int(i - first + 1);
            busiestFrom = first;
        }
    }
    QHash<QString, int> perAddress;
    for (qsizetype i = busiestFrom; i < busiestFrom + most; ++i)
        ++perAddress[requests[i].address];
    QList<std::pair<int, QString>> ranked;
    for (auto it = perAddress.cbegin(); it != perAddress.cend(); ++it)
        ranked.append({it.value(), it.key()});
    std::sort(ranked.begin(), ranked.end(), std::greater<>());
    QStringList top;
    for (qsizetype i = 0; i < std::min<qsizetype>(ranked.size(), 5); ++i)
        top << QStringLiteral("%1 × %2").arg(ranked[i].first).arg(ranked[i].second);
    return {most, top.join(QStringLiteral(", "))};
}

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
    QTest::addColumn<int>("perStep");  // unasked datagrams per 100 ms
    QTest::newRow("seed 1, 100 a second") << 1u << 10;
    QTest::newRow("seed 2, 400 a second") << 2u << 40;
}

void HostileDeviceTest::everyPageUnderTheStorm()
{
    QFETCH(quint32, seed);
    QFETCH(int, perStep);
    test::ShellWindow w(true);
    sim::SimHostile* hostile = sim::installHostileHandlers(w.sim, seed);
    QVERIFY(w.show(0));
    QVERIFY(w.connect());
    w.advance(1s);

    QList<microseconds> keepAlives;
    QList<Request> requests;
    QObject::connect(&w.sim, &sim::DeviceSim::messageReceived, &w.sim, [&](const sim::SimMessage& m) {
        if (m.address == QLatin1String("/ack"))
            keepAlives << w.clock->now();
        else
            requests << Request{w.clock->now(), m.address};
    });
    const microseconds from = w.clock->now();
    for (int page = 0; page < kPages; ++page) {
        w.home->select(page);
        for (int step = 0; step < kStepsPerPage; ++step) {
            hostile->burst(perStep);
            w.advance(kStep);
        }
        QVERIFY2(w.network.isConnected(), qPrintable(QStringLiteral("page %1").arg(page)));
    }
    const microseconds to = w.clock->now();
    QCOMPARE(hostile->stormSent(), qint64(kPages * kStepsPerPage * perStep));
    QVERIFY(hostile->answers() > 0);

    const auto gap = longestGap(keepAlives, from, to);
    QVERIFY2(gap <= kMaxKeepAliveGap, qPrintable(QStringLiteral("%1 ms").arg(gap.count() / 1000)));
    const auto [busiest, most] = busiestSecond(requests);
    QVERIFY2(busiest <= kMaxRequestsPerSecond, qPrintable(QStringLiteral("%1 in a second: %2").arg(busiest).arg(most)));
    // The storm's made-up addresses are kept nowhere.
    for (const OscParam& param : OscRegistry::instance().allParams())
        QVERIFY2(!param.address().startsWith(QLatin1String("/hostile/")), qPrintable(param.address()));
}

QTEST_MAIN(HostileDeviceTest)
#include "tst_hostile_device.moc"
