// Flash transfer over loopback against the device simulator: a 48 KiB
// write (erase, 55 chunks, verify) and a 4 MiB read (4682 chunks). There
// is no pipelining, so the bound is one round trip per chunk; a bare UDP
// ping-pong of a chunk-sized datagram in the same process and run shows
// what that bound is here. Reported: round trips per second and bytes per
// second of flash data, both over wall time.
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/storage/nor_client.h"
#include "tests/support/device_sim.h"
#include "tests/support/sim_flash.h"
#include "bench/support/bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kChunk = velto::NorClient::kChunkSize;

// The link and the simulator, connected once for all runs.
struct Rig {
    velto::sim::DeviceSim sim;
    velto::sim::SimFlash* flash = nullptr;
    velto::Network network;
    bool ready = false;

    Rig()
    {
        network.setAutoReconnect(false);
        // Its log of every request would grow by thousands a run.
        sim.setRecording(false);
        flash = velto::sim::installFlashHandlers(sim);
        if (!sim.start())
            return;
        auto task = network.connect(QStringLiteral("127.0.0.1"), sim.port());
        QElapsedTimer wait;
        wait.start();
        while (!network.isConnected() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ready = network.isConnected();
    }
};

Rig& rig()
{
    static Rig* r = new Rig;
    return *r;
}

// Waits for a flash operation's result; waitFor wants a value it can make
// empty, which a result is not.
template <class T>
velto::RequestResult<T> waitForResult(QCoro::Task<velto::RequestResult<T>> task)
{
    auto held = [](QCoro::Task<velto::RequestResult<T>> t) -> QCoro::Task<std::optional<velto::RequestResult<T>>> {
        co_return co_await std::move(t);
    };
    return *QCoro::waitFor(held(std::move(task)));
}

// The length read, or -1 with the failure given to `state`.
qint64 readLength(benchmark::State& state, const velto::NorClient& nor, qint64 length)
{
    const velto::RequestResult<QByteArray> read = waitForResult(nor.read(0, length));
    if (!read) {
        state.SkipWithError(qPrintable(read.error()));
        return -1;
    }
    return read.value().size();
}

// A bare UDP ping-pong on loopback: a client and an echo, one datagram of a
// read reply's size in flight at a time.
class PingPong {
public:
    PingPong()
    {
        m_bound = m_client.bind(QHostAddress::LocalHost, 0) && m_echo.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_echo, &QUdpSocket::readyRead, &m_echo, [this] {
            while (m_echo.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_echo.receiveDatagram();
                m_echo.writeDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
            }
        });
        QObject::connect(&m_client, &QUdpSocket::readyRead, &m_client, [this] {
            while (m_client.hasPendingDatagrams()) {
                m_client.receiveDatagram();
                ++m_back;
                if (m_onBack)
                    m_onBack();
            }
        });
    }

    // As run(), but waiting for each answer in the event loop, as the read
    // waits for its replies, rather than spinning on processEvents().
    [[nodiscard]] bool runWaiting(benchmark::State& state, int trips)
    {
        if (!m_bound) {
            state.SkipWithError("cannot bind");
            return false;
        }
        QEventLoop loop;
        const int last = m_back + trips;
        const auto send = [this] { m_client.writeDatagram(m_payload, QHostAddress::LocalHost, m_echo.localPort()); };
        m_onBack = [&] {
            if (m_back < last)
                send();
            else
                loop.quit();
        };
        // A lost datagram stops the answers: a watch that sees none for
        // two seconds gives up.
        QTimer watch;
        int seen = m_back;
        int idle = 0;
        bool lost = false;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            idle = m_back == seen ? idle + 1 : 0;
            seen = m_back;
            if (idle >= 4) {
                lost = true;
                loop.quit();
            }
        });
        watch.start(500);
        send();
        loop.exec();
        m_onBack = nullptr;
        if (lost) {
            state.SkipWithError("datagram lost on loopback");
            return false;
        }
        return true;
    }

    // False, with the failure given to `state`, when the sockets could not
    // bind or a datagram was lost.
    [[nodiscard]] bool run(benchmark::State& state, int trips)
    {
        if (!m_bound) {
            state.SkipWithError("cannot bind");
            return false;
        }
        for (int i = 0; i < trips; ++i) {
            const int expected = m_back + 1;
            m_client.writeDatagram(m_payload, QHostAddress::LocalHost, m_echo.localPort());
            QElapsedTimer stuck;
            stuck.start();
            while (m_back < expected) {
                QCoreApplication::processEvents();
                if (stuck.elapsed() > 2000) {
                    state.SkipWithError("datagram lost on loopback");
                    return false;
                }
            }
        }
        return true;
    }

private:
    QUdpSocket m_client;
    QUdpSocket m_echo;
    bool m_bound = false;
    int m_back = 0;
    std::function<void()> m_onBack;
    // A read request is small, a read reply about a chunk; send a chunk.
    const QByteArray m_payload = QByteArray(kChunk + 32, 'p');
};

void BM_UdpPingPong(benchmark::State& state)
{
    PingPong pingPong;
    const int rounds = int(state.range(0));
    for (auto _ : state) {
        if (!pingPong.run(state, rounds))
            return;
    }
    const double trips = double(rounds) * double(state.iterations());
    state.counters["round_trips_per_s"] = benchmark::Counter(trips, benchmark::Counter::kIsRate);
    state.counters["bytes_per_s"] = benchmark::Counter(trips * kChunk, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UdpPingPong)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NorWrite48K(benchmark::State& state)
{
    Rig& r = rig();
    if (!r.ready) {
        state.SkipWithError("no link to the simulator");
        return;
    }
    QByteArray data(48 * 1024, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 31 + 7);
    const velto::NorClient nor(&r.network);
    for (auto _ : state) {
        const velto::RequestResult<void> written = waitForResult(nor.writeBlob(0x100000, data));
        if (!written) {
            state.SkipWithError(qPrintable(written.error()));
            return;
        }
    }
    const double runs = double(state.iterations());
    const double trips = 1 + (data.size() + kChunk - 1) / kChunk + 1;
    state.counters["round_trips_per_s"] = benchmark::Counter(trips * runs, benchmark::Counter::kIsRate);
    state.counters["bytes_per_s"] = benchmark::Counter(double(data.size()) * runs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NorWrite48K)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NorRead4M(benchmark::State& state)
{
    Rig& r = rig();
    if (!r.ready) {
        state.SkipWithError("no link to the simulator");
        return;
    }
    const qint64 length = 4 * 1024 * 1024;
    const velto::NorClient nor(&r.network);
    qint64 got = 0;
    // The process's first two results of this size take fresh pages from
    // the system, a fault per page; later ones reuse what the last freed.
    for (int i = 0; i < 2 && got >= 0; ++i)
        got = readLength(state, nor, length);
    if (got < 0)
        return;
    for (auto _ : state) {
        got = readLength(state, nor, length);
        if (got < 0)
            return;
    }
    if (got != length)
        state.SkipWithError("short read");
    const double runs = double(state.iterations());
    const double trips = double((length + kChunk - 1) / kChunk);
    state.counters["round_trips_per_s"] = benchmark::Counter(trips * runs, benchmark::Counter::kIsRate);
    state.counters["bytes_per_s"] = benchmark::Counter(double(length) * runs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NorRead4M)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A ping-pong of as many round trips as the read makes, then the read, a
// few times over: on a shared machine the load changes between one
// benchmark and the next, and each pair sees about the same. Reported: the
// median of the pairs' shares (read over ping-pong, both over wall time),
// against a ping-pong that spins on processEvents() and one that waits in
// the event loop for each answer, as the read does.
void BM_NorReadBesidePingPong(benchmark::State& state)
{
    Rig& r = rig();
    if (!r.ready) {
        state.SkipWithError("no link to the simulator");
        return;
    }
    PingPong pingPong;
    const qint64 length = 4 * 1024 * 1024;
    const int trips = int((length + kChunk - 1) / kChunk);
    const velto::NorClient nor(&r.network);
    std::vector<double> shares;
    std::vector<double> waitingShares;
    // Fresh pages for the first results of this size, as above.
    for (int i = 0; i < 2; ++i)
        if (readLength(state, nor, length) < 0)
            return;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!pingPong.run(state, trips))
            return;
        const double pingSeconds = double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        if (!pingPong.runWaiting(state, trips))
            return;
        const double waitingSeconds = double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        const qint64 read = readLength(state, nor, length);
        if (read < 0)
            return;
        if (read != length) {
            state.SkipWithError("short read");
            return;
        }
        const double readSeconds = double(clock.nsecsElapsed()) / 1e9;
        shares.push_back(pingSeconds / readSeconds);
        waitingShares.push_back(waitingSeconds / readSeconds);
    }
    const auto report = [&state](std::vector<double>& v, const std::string& name) {
        std::sort(v.begin(), v.end());
        state.counters[name + "median_share"] = v[v.size() / 2];
        state.counters[name + "lowest_share"] = v.front();
        state.counters[name + "highest_share"] = v.back();
    };
    report(shares, "");
    report(waitingShares, "waiting_");
}
BENCHMARK(BM_NorReadBesidePingPong)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// The read's round trips beside the bare ping-pong of the same run; the
// target is at least three quarters of it.
bool printTarget(const velto::bench::Results& results)
{
    constexpr double kTargetShare = 0.75;
    const auto pairs = [&results](const std::string& name, const char* against) {
        const std::string base = "BM_NorReadBesidePingPong/iterations:7/real_time/" + name;
        const auto paired = results.counters.find(base + "median_share");
        if (paired == results.counters.end())
            return;
        const double low = results.counters.at(base + "lowest_share");
        const double high = results.counters.at(base + "highest_share");
        const bool met = paired->second >= kTargetShare;
        std::printf("\n4 MiB flash read beside a ping-pong of as many round trips %s, back to back, 7 pairs:"
                    " %.2f of it (median; %.2f to %.2f; target at least %.2f)  %s\n",
                    against, paired->second, low, high, kTargetShare, met ? "target met" : "TARGET MISSED");
    };
    pairs("", "that spins on processEvents()");
    pairs("waiting_", "that waits in the event loop as the read does");
    const auto read = results.counters.find("BM_NorRead4M/iterations:3/real_time/round_trips_per_s");
    const auto ping = results.counters.find("BM_UdpPingPong/2000/real_time/round_trips_per_s");
    if (read == results.counters.end() || ping == results.counters.end() || ping->second <= 0)
        return true;
    const double share = read->second / ping->second;
    const bool met = share >= kTargetShare;
    std::printf("\n4 MiB flash read: %.1f k round trips/s beside a bare UDP ping-pong of %.1f k/s: %.2f of it"
                " (target at least %.2f)  %s\n",
                read->second / 1000, ping->second / 1000, share, kTargetShare, met ? "target met" : "TARGET MISSED");
    return met;
}

const bool kTargetAdded = velto::bench::addSummary(printTarget);

} // namespace
