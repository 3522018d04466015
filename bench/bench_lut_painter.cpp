// A full repaint of the curves editor's plot at 600 × 400 with four
// different curves, with the grade bands, with the posterize column, and
// during a grade handle drag (target: at most 1.5 ms of CPU time, printed
// beside the plain repaint of the same run).
#include "app/color/lut_curves.h"
#include "app/color/lut_painter.h"
#include "app/color/lut_posterize.h"
#include "bench/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

using namespace velto;

// Unlinked, each channel with its own interior points.
LutCurves fourCurves()
{
    LutCurves curves;
    curves.toggleLinked();
    const QList<QList<QPointF>> points{
        {{0.25, 0.2}, {0.5, 0.55}, {0.75, 0.8}},
        {{0.3, 0.4}, {0.7, 0.9}},
        {{0.2, 0.1}, {0.45, 0.5}, {0.6, 0.52}, {0.85, 0.95}},
        {{0.5, 0.3}},
    };
    for (LutChannel c : kLutChannels) {
        if (c != LutChannel::Y)
            (void)curves.pressChannel(c);
        int slot = 2;
        for (const QPointF& p : points[int(c)])
            curves.placeOn(c, slot++, p);
    }
    curves.rebuildSplines();
    return curves;
}

// `dragBands` moves the shadows' level before every repaint with its handle
// held, as the editor does: the cost of a frame during a handle drag.
void paintOnce(benchmark::State& state, bool posterize, bool dragBands = false)
{
    const LutCurves curves = fourCurves();
    QImage img(600, 400, QImage::Format_ARGB32_Premultiplied);
    LUTPainter painter(curves);
    painter.bands = {{0.25, 0.1, LUTPainter::kBandColor}, {0.75, 0.1, LUTPainter::kBandColor}};
    painter.posterizeOn = posterize;
    if (posterize) {
        PosterizeState poster;
        poster.types[1] = 1;
        poster.types[2] = 0;
        painter.thresholds = PosterizeState::thresholds(curves.slotsOf(LutChannel::Y));
        painter.regionColors = poster.regionColors(painter.thresholds);
        painter.regionTypes = poster.regionTypes(painter.thresholds);
    }
    if (dragBands)
        painter.activeHandle = GradeHandle::shadowCenter;
    int frame = 0;
    for (auto _ : state) {
        if (dragBands)
            painter.bands[0].level = 0.2 + 0.001 * (++frame % 50);
        QPainter p(&img);
        p.fillRect(img.rect(), QColor(0x25, 0x25, 0x27));
        painter.paint(p, QSizeF(600, 400));
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_LutPlotRepaint(benchmark::State& state)
{
    paintOnce(state, false);
}
BENCHMARK(BM_LutPlotRepaint)->Unit(benchmark::kMicrosecond);

void BM_LutPlotRepaintPosterize(benchmark::State& state)
{
    paintOnce(state, true);
}
BENCHMARK(BM_LutPlotRepaintPosterize)->Unit(benchmark::kMicrosecond);

void BM_LutPlotRepaintHandleDrag(benchmark::State& state)
{
    paintOnce(state, false, true);
}
BENCHMARK(BM_LutPlotRepaintHandleDrag)->Unit(benchmark::kMicrosecond);

bool printTarget(const velto::bench::Results& results)
{
    constexpr double kTargetMs = 1.5;
    const auto drag = results.bestCpuNs.find("BM_LutPlotRepaintHandleDrag");
    const auto plain = results.bestCpuNs.find("BM_LutPlotRepaint");
    if (drag == results.bestCpuNs.end() || plain == results.bestCpuNs.end())
        return true;
    const double ms = drag->second / 1e6;
    const bool met = ms <= kTargetMs;
    std::printf("\nRepaint during a grade handle drag at 600 x 400 (CPU time, target at most %.1f ms):\n", kTargetMs);
    std::printf("  handle drag %6.3f ms  beside a plain repaint %6.3f ms  %s\n", ms, plain->second / 1e6,
                met ? "target met" : "TARGET MISSED");
    return met;
}

const bool kTargetAdded = velto::bench::addSummary(printTarget);

} // namespace
