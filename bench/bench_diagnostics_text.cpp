// The Diagnostics card given large texts from the device: coloured runs on
// one line (1,000 in 15 KB, 2,000 in 30 KB), and texts at the reassembly cap
// of 4 MiB on one line and in 65,536 lines. Measured: from the last chunk's
// dispatch to the text shown and its card painted, and the longest single
// turn of the event loop on the way, which is what a click waits behind.
// Target: at 4 MiB, no turn over 100 ms.
#include "app/link/osc_registry.h"
#include "app/system/setup/device_diagnostics_section.h"
#include "bench/support/bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

QByteArray colouredRuns(qsizetype size, int lines)
{
    QByteArray text;
    text.reserve(size + 64);
    const qsizetype perLine = size / lines;
    for (int line = 0; line < lines; ++line) {
        const qsizetype end = text.size() + perLine;
        for (int k = 0; text.size() < end; ++k)
            text += "\x1B[" + QByteArray::number(31 + k % 7) + (k % 5 ? "m" : ";1m") + "w" + QByteArray::number(k % 10);
        text += "\x1B[0m";
        if (line + 1 < lines)
            text += "\r\n";
    }
    return text.left(size);
}

void BM_DiagnosticsText(benchmark::State& state)
{
    const qsizetype size = state.range(0);
    const int lines = int(state.range(1));
    const int chunk = 16384;
    const QByteArray text = colouredRuns(size, lines);
    const int count = int((text.size() + chunk - 1) / chunk);
    QList<QString> chunks;
    for (int i = 0; i < count; ++i)
        chunks << QString::fromLatin1(text.mid(qsizetype(i) * chunk, chunk));
    velto::OscRegistry::instance().resetForTesting();
    velto::DeviceDiagnosticsSection card(false);
    card.resize(1000, 500);
    card.show();
    QCoreApplication::processEvents();
    qint64 longestTurnNs = 0;
    int sequence = 0;
    for (auto _ : state) {
        ++sequence;
        QElapsedTimer all;
        all.start();
        for (int i = 0; i < count; ++i) {
            QElapsedTimer turn;
            turn.start();
            velto::OscRegistry::instance().dispatch(velto::DeviceDiagnosticsSection::kAddress,
                                                    {sequence, i, count, chunks[i]});
            longestTurnNs = std::max(longestTurnNs, turn.nsecsElapsed());
        }
        while (card.text().size() != text.size()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestTurnNs = std::max(longestTurnNs, turn.nsecsElapsed());
        }
        QElapsedTimer paint;
        paint.start();
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        card.render(&image);
        longestTurnNs = std::max(longestTurnNs, paint.nsecsElapsed());
        state.SetIterationTime(double(all.nsecsElapsed()) / 1e9);
        // The next batch is shown at once, not after the card's pause.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    state.counters["longest_turn_ms"] = double(longestTurnNs) / 1e6;
    state.counters["chunks"] = count;
}
BENCHMARK(BM_DiagnosticsText)
    ->Args({15000, 1})
    ->Args({30000, 1})
    ->Args({4 * 1024 * 1024, 1})
    ->Args({4 * 1024 * 1024, 65536})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

bool printTarget(const velto::bench::Results& results)
{
    bool met = true;
    for (const char* name : {"BM_DiagnosticsText/4194304/1/iterations:3/manual_time",
                             "BM_DiagnosticsText/4194304/65536/iterations:3/manual_time"}) {
        const auto it = results.counters.find(std::string(name) + "/longest_turn_ms");
        if (it == results.counters.end())
            continue;
        const bool ok = it->second <= 100;
        met = met && ok;
        std::printf("%s: longest turn %.1f ms (target <= 100): %s\n", name, it->second, ok ? "met" : "MISSED");
    }
    return met;
}

const bool kTargetAdded = velto::bench::addSummary(printTarget);

} // namespace
