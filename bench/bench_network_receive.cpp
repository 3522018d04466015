// The link's receive path under load: the device simulator sends 100,000
// messages in bundles over loopback to a link with 1,000 registered addresses,
// each with a listener. Reported: messages per second through decode and
// dispatch (time inside the link's passes), the same over the whole run, and
// the longest single pass and event-loop turn.
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "tests/support/device_sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kAddresses = 1000;
constexpr int kMessages = 100000;
// Datagrams sent before the bench lets the link read: more than one pass
// (64), fewer than the socket's default buffer holds.
constexpr int kBurst = 80;

struct PassStats {
    qint64 totalNs = 0;
    qint64 longestNs = 0;
    int passes = 0;
};

// A real UDP socket that times each read event, which is one drain pass.
class TimedSocket final : public velto::DatagramSocket {
public:
    explicit TimedSocket(PassStats* stats)
        : m_stats(stats)
        , m_real(velto::createUdpDatagramSocket())
    {
        QObject::connect(m_real.get(), &DatagramSocket::readyRead, this, [this] {
            QElapsedTimer t;
            t.start();
            emit readyRead();
            const qint64 ns = t.nsecsElapsed();
            m_stats->totalNs += ns;
            m_stats->longestNs = std::max(m_stats->longestNs, ns);
            ++m_stats->passes;
        });
        QObject::connect(m_real.get(), &DatagramSocket::readyWrite, this, &DatagramSocket::readyWrite);
    }
    bool bind(QAbstractSocket::NetworkLayerProtocol family) override { return m_real->bind(family); }
    quint16 localPort() const override { return m_real->localPort(); }
    qint64 writeDatagram(const QByteArray& d, const QHostAddress& to, quint16 port) override
    {
        return m_real->writeDatagram(d, to, port);
    }
    bool hasPendingDatagrams() const override { return m_real->hasPendingDatagrams(); }
    bool readDatagram(velto::ReceivedDatagram* out) override { return m_real->readDatagram(out); }
    void setWriteNotificationsEnabled(bool on) override { m_real->setWriteNotificationsEnabled(on); }
    QString errorString() const override { return m_real->errorString(); }
    void close() override { m_real->close(); }

private:
    PassStats* m_stats;
    std::unique_ptr<DatagramSocket> m_real;
};

QString addressOf(int i)
{
    return QStringLiteral("/bench/%1/value").arg(i);
}

// Bundles of float messages on the registered addresses, each under 1400
// bytes, encoded by liblo. Returns the bundles and how many messages each holds.
QList<std::pair<QByteArray, int>> makeBundles()
{
    QList<std::pair<QByteArray, int>> out;
    QList<QByteArray> pending;
    qsizetype size = 16;
    for (int i = 0; i < kMessages; ++i) {
        QByteArray m = velto::sim::encodeWithLiblo(addressOf(i % kAddresses), {float(i)});
        if (!pending.isEmpty() && size + m.size() + 4 > 1400) {
            out.append({velto::sim::bundleOf(pending), int(pending.size())});
            pending.clear();
            size = 16;
        }
        size += m.size() + 4;
        pending << std::move(m);
    }
    if (!pending.isEmpty())
        out.append({velto::sim::bundleOf(pending), int(pending.size())});
    return out;
}

void BM_ReceiveBundledMessages(benchmark::State& state)
{
    auto& registry = velto::OscRegistry::instance();
    registry.resetForTesting();
    qint64 heard = 0;
    double sum = 0;
    for (int i = 0; i < kAddresses; ++i) {
        registry.registerAddress(addressOf(i));
        registry.registerListener(addressOf(i), [&heard, &sum](const velto::OscArgs& args) {
            ++heard;
            if (!args.isEmpty())
                sum += args.first().toReal();
        });
    }
    const auto bundles = makeBundles();

    velto::sim::DeviceSim sim;
    sim.setEchoSets(false);
    if (!sim.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    PassStats stats;
    velto::Network net(velto::NetworkServices{nullptr, nullptr, [&stats] { return std::make_unique<TimedSocket>(&stats); }});
    net.setAutoReconnect(false);
    auto task = net.connect(QStringLiteral("127.0.0.1"), sim.port());
    QElapsedTimer wait;
    wait.start();
    while (!net.isConnected() && wait.elapsed() < 2000)
        QCoreApplication::processEvents();
    if (!net.isConnected()) {
        state.SkipWithError("link did not connect");
        return;
    }
    const quint16 port = net.localPort();

    qint64 longestPassNs = 0;
    qint64 longestTurnNs = 0;
    double linkSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        stats = PassStats{};
        heard = 0;
        qint64 sent = 0;
        QElapsedTimer wall;
        wall.start();
        for (qsizetype next = 0; next < bundles.size();) {
            for (int b = 0; b < kBurst && next < bundles.size(); ++b, ++next) {
                sim.sendRaw(QHostAddress::LocalHost, port, bundles[next].first);
                sent += bundles[next].second;
            }
            QElapsedTimer stuck;
            stuck.start();
            while (heard < sent) {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents();
                longestTurnNs = std::max(longestTurnNs, turn.nsecsElapsed());
                if (stuck.elapsed() > 2000) {
                    state.SkipWithError("datagrams were lost on loopback");
                    return;
                }
            }
        }
        const double link = double(stats.totalNs) / 1e9;
        state.SetIterationTime(link);
        linkSeconds += link;
        wallSeconds += double(wall.nsecsElapsed()) / 1e9;
        longestPassNs = std::max(longestPassNs, stats.longestNs);
    }
    benchmark::DoNotOptimize(sum);
    const double runs = double(state.iterations());
    state.counters["msgs_per_s"] = double(kMessages) * runs / linkSeconds;
    state.counters["msgs_per_s_wall"] = double(kMessages) * runs / wallSeconds;
    state.counters["longest_pass_ms"] = double(longestPassNs) / 1e6;
    state.counters["longest_turn_ms"] = double(longestTurnNs) / 1e6;
    state.counters["passes"] = double(stats.passes);
    state.counters["bundles"] = double(bundles.size());
}
BENCHMARK(BM_ReceiveBundledMessages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
