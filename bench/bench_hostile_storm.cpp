// The whole screen against a hostile device: the simulator's hostile family
// answers every query with hostile content and sends a storm of unasked
// hostile datagrams (wrong types, NaN, huge blobs and strings, bundles,
// diagnostics of thousands of runs) while the rail's pages are clicked in
// turn, one a second. Reported: resident memory before the storm, after it
// and its rise; the longest time from a click to its page painted; the
// longest gap between keep-alives; the longest event-loop turn; and what
// the storm sent. Targets: a rise within 150 MB, every click shown within
// 1 s, keep-alive gaps within 3.5 s.
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/shell/app_root.h"
#include "app/shell/my_home_page.h"
#include "bench/support/bench_main.h"
#include "tests/support/sim_hostile.h"
#include "tests/support/stall_watch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPages = 9;

// "VmRSS:" now, or "VmHWM:" the peak, of this process.
double residentMegabytes(const char* field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

void runFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Notes when a widget is next painted.
class PaintSpy : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void BM_HostileStorm(benchmark::State& state)
{
    const qint64 total = state.range(0);
    const int perSecond = int(state.range(1));
    velto::OscRegistry::instance().resetForTesting();
    velto::sim::DeviceSim sim;
    sim.setEchoSets(false);
    velto::sim::SimHostile* hostile = velto::sim::installHostileHandlers(sim, 1);
    if (!sim.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    velto::Network network;
    velto::AppRoot root(&network);
    root.resize(1200, 800);
    auto* home = new velto::MyHomePage(&root);
    root.setContent(home);
    root.show();
    if (!QCoro::waitFor(network.connect(QStringLiteral("127.0.0.1"), sim.port())).ok()) {
        state.SkipWithError("link did not connect");
        return;
    }
    runFor(1500);
    double startMb = residentMegabytes();
    double clickMs = 0;
    qint64 turnMs = 0;
    qint64 gapMs = 0;
    bool dropped = false;
    for (auto _ : state) {
        startMb = residentMegabytes();
        const qint64 from = sim.received().isEmpty() ? 0 : sim.received().last().atMs;
        hostile->setStormLimit(total);
        hostile->setStormRate(perSecond);
        velto::test::StallWatch stalls;
        QElapsedTimer wall;
        wall.start();
        for (int click = 0; hostile->stormSent() < total; ++click) {
            QWidget* page = home->page((click + 1) % kPages);
            // A page drawn whole by its children (a scroll area's viewport)
            // gets no paint of its own, so the whole subtree is watched.
            PaintSpy spy;
            page->installEventFilter(&spy);
            for (QWidget* w : page->findChildren<QWidget*>())
                w->installEventFilter(&spy);
            QElapsedTimer shown;
            shown.start();
            home->select((click + 1) % kPages);
            while (!spy.painted && shown.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            clickMs = std::max(clickMs, double(shown.nsecsElapsed()) / 1e6);
            page->removeEventFilter(&spy);
            for (QWidget* w : page->findChildren<QWidget*>())
                w->removeEventFilter(&spy);
            runFor(std::max(0, 1000 - int(shown.elapsed())));
            dropped = dropped || !network.isConnected();
        }
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        turnMs = stalls.longestMs();
        qint64 last = from;
        for (const auto& m : sim.receivedOn(QStringLiteral("/ack"))) {
            if (m.atMs < from)
                continue;
            gapMs = std::max(gapMs, m.atMs - last);
            last = m.atMs;
        }
        hostile->setStormRate(0);
    }
    runFor(500);
    const double endMb = residentMegabytes();
    state.counters["rss_start_mb"] = startMb;
    state.counters["rss_end_mb"] = endMb;
    state.counters["rss_rise_mb"] = endMb - startMb;
    state.counters["peak_rss_mb"] = residentMegabytes("VmHWM:");
    state.counters["click_ms_max"] = clickMs;
    state.counters["keepalive_gap_ms_max"] = double(gapMs);
    state.counters["turn_ms_max"] = double(turnMs);
    state.counters["datagrams"] = double(hostile->stormSent());
    state.counters["storm_mb"] = double(hostile->stormBytes()) / 1e6;
    state.counters["link_dropped"] = dropped ? 1 : 0;
}
// The storm's shape: 85,000 datagrams; sent faster than the device did so
// that a run takes minutes, not ten.
BENCHMARK(BM_HostileStorm)->Args({85000, 700})->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

bool printTargets(const velto::bench::Results& results)
{
    const std::string name = "BM_HostileStorm/85000/700/iterations:1/manual_time";
    auto counter = [&](const char* c) {
        const auto it = results.counters.find(name + "/" + c);
        return it == results.counters.end() ? -1.0 : it->second;
    };
    const double rise = counter("rss_rise_mb");
    const double click = counter("click_ms_max");
    const double gap = counter("keepalive_gap_ms_max");
    const bool met = rise >= 0 && rise <= 150 && click >= 0 && click <= 1000 && gap >= 0 && gap <= 3500;
    std::printf("hostile storm: memory rise %.1f MB (target <= 150), slowest click %.0f ms (<= 1000), "
                "longest keep-alive gap %.0f ms (<= 3500): %s\n",
                rise, click, gap, met ? "met" : "MISSED");
    return met;
}

const bool kTargetsAdded = velto::bench::addSummary(printTargets);

} // namespace
