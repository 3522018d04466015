// The link's receive path under load: the device simulator sends 100,000
// messages in bundles over loopback to a link with 1,000 registered addresses,
// each with a listener. Reported: messages per second through decode and
// dispatch (time inside the link's passes), the same over the whole run, and
// the longest single pass and event-loop turn.
//
// Then the whole program, its window shown on the System page (offscreen):
// the simulator sends at a steady rate to an address nothing listens on, so
// every message is logged. Reported: the program's CPU per message and as a
// share of one core, and its resident memory at the end and at its peak.
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "tests/support/device_sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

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

// The program's user and system time so far, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// "VmRSS:" now, or "VmHWM:" the peak.
double residentMegabytes(qint64 pid, const char* field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The program started against the simulator, connected, its window shown.
struct Program {
    QTemporaryDir config;
    QProcess process;

    bool start(velto::sim::DeviceSim& sim)
    {
        QDir(config.path()).mkpath(QStringLiteral("VELTO"));
        QFile conf(config.filePath(QStringLiteral("VELTO/VELTO Controller.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write(QByteArray("[General]\nrecent_endpoints=127.0.0.1:") + QByteArray::number(sim.port()) + '\n');
        conf.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELTO_DISCOVERY_OFFLINE"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        // Its debug lines are not what is measured.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(VELTO_OUT_DIR "/VELTO_Controller"), {});
        if (!process.waitForStarted())
            return false;
        QElapsedTimer wait;
        wait.start();
        while (!sim.hasPeer() && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Let start-up settle before measuring.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return sim.hasPeer() && process.state() == QProcess::Running;
    }
    ~Program()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(1000);
    }
};

// Sends `perSecond` datagrams for `seconds`, evenly, each made by `message`.
void sendSteadily(velto::sim::DeviceSim& sim, int perSecond, double seconds, const QByteArray& datagram)
{
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    const qint64 total = qint64(perSecond * seconds);
    while (sent < total) {
        const qint64 due = clock.nsecsElapsed() * perSecond / 1'000'000'000;
        for (; sent < std::min(due, total); ++sent)
            sim.sendRaw(sim.peer(), sim.peerPort(), datagram);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
}

void BM_ProgramWithWindowShown(benchmark::State& state)
{
    const int perSecond = int(state.range(0));
    const int argCount = int(state.range(1));
    constexpr double kSeconds = 5;
    velto::sim::DeviceSim sim;
    sim.setEchoSets(false);
    if (!sim.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    Program program;
    if (!program.start(sim)) {
        state.SkipWithError("the program did not connect to the simulator");
        return;
    }
    QVariantList args;
    for (int i = 0; i < argCount; ++i)
        args << QVariant(i % 2 == 0);
    const QByteArray datagram = velto::sim::encodeWithLiblo(QStringLiteral("/bench/nobody/listens"), args);
    const qint64 pid = program.process.processId();
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double before = cpuSeconds(pid);
        QElapsedTimer clock;
        clock.start();
        sendSteadily(sim, perSecond, kSeconds, datagram);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        cpu += cpuSeconds(pid) - before;
        wall += seconds;
        state.SetIterationTime(seconds);
    }
    const double messages = double(perSecond) * kSeconds * double(state.iterations());
    state.counters["cpu_us_per_msg"] = cpu / messages * 1e6;
    state.counters["core_percent"] = cpu / wall * 100;
    state.counters["rss_mb"] = residentMegabytes(pid);
    state.counters["peak_rss_mb"] = residentMegabytes(pid, "VmHWM:");
    state.counters["datagram_bytes"] = double(datagram.size());
}
// 1000 small messages a second; then large datagrams (8000 boolean tags).
BENCHMARK(BM_ProgramWithWindowShown)->Args({1000, 1})->Args({200, 8000})
    ->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
