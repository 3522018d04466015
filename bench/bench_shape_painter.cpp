// A full paint of the shape canvas at 800 × 450 (target: under 4 ms): the
// warp tool with a bent 9 × 9 mesh over a 9 × 9 warp table, with text and
// sprite boxes, and the colour-field mode with all 220 cells and points.
// Each with Qt's fill threads and with fills on the painting thread alone.
#include "app/send/shape_painter.h"
#include "bench/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <cstdio>

namespace {

using namespace velto;

ShapeCanvasState meshScene()
{
    ShapeCanvasState s;
    s.tool = QStringLiteral("warp");
    s.shape.scaleX = 0.8;
    s.shape.scaleY = 0.75;
    s.shape.rotation = 172;
    s.shape.lensX = 120;
    s.meshSize = 9;
    for (int k = 0; k < kMeshCapacity; ++k)
        s.meshPoints[k] = {25 * std::sin(k * 0.7), 25 * std::cos(k * 0.3)};
    s.lutSize = 9;
    QList<QPointF> table;
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c)
            table << QPointF(0.1 + 0.1 * c + 0.01 * std::sin(r), 0.1 + 0.1 * r);
    }
    s.lutPoints = table;
    s.textStrings = {QStringLiteral("Hello"), QStringLiteral("Two\nlines"), {}, {}};
    s.spriteBoxes.put(2, {1, 1200, 300});
    return s;
}

ColorFieldPicture field()
{
    ColorFieldPicture f;
    for (int k = 0; k < ColorFieldPicture::kCells; ++k) {
        f.gainR.push_back(1023);
        f.gainG.push_back(400 + k % 600);
        f.gainB.push_back(1023 - k);
    }
    f.points = {{0.2, 0.3, 0, 0.34}, {0.6, 0.5, 47, 0.3}, {0.8, 0.7, 94, 0.2}};
    f.selected = 1;
    return f;
}

void paint(benchmark::State& state, ShapeCanvasState scene, const ColorFieldPicture* colorField)
{
    QImage img(800, 450, QImage::Format_ARGB32_Premultiplied);
    // Qt's raster engine splits large fills over its global thread pool;
    // on a busy machine the hand-offs cost more than the fills, so both
    // ways are measured.
    const int threads = int(state.range(0));
    QThreadPool::globalInstance()->setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
    for (auto _ : state) {
        QPainter p(&img);
        ShapePainter(scene, QStringLiteral("w40"), {}, colorField).paint(p, QSizeF(800, 450));
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_ShapeCanvasMesh(benchmark::State& state)
{
    paint(state, meshScene(), nullptr);
}

void BM_ShapeCanvasColorField(benchmark::State& state)
{
    ShapeCanvasState s = meshScene();
    s.mode = ShapeCanvasMode::colorField;
    const ColorFieldPicture f = field();
    paint(state, s, &f);
}
// Once Qt has started its fill threads they stay in use, so the runs on
// the painting thread alone go first.
BENCHMARK(BM_ShapeCanvasMesh)->ArgName("rasterThreads")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCanvasColorField)->ArgName("rasterThreads")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCanvasMesh)->ArgName("rasterThreads")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCanvasColorField)->ArgName("rasterThreads")->Arg(0)->Unit(benchmark::kMillisecond);

bool printTarget(const velto::bench::Results& results)
{
    constexpr double kTargetMs = 4;
    bool met = true;
    std::printf("\nFull canvas paint at 800 x 450 (target under %.0f ms):\n", kTargetMs);
    std::printf("(rasterThreads:0 is Qt's own fill threading, rasterThreads:1 fills on the painting thread)\n");
    for (const char* name : {"BM_ShapeCanvasMesh/rasterThreads:0", "BM_ShapeCanvasMesh/rasterThreads:1",
                             "BM_ShapeCanvasColorField/rasterThreads:0", "BM_ShapeCanvasColorField/rasterThreads:1"}) {
        const auto best = results.bestNs.find(name);
        if (best == results.bestNs.end())
            continue;
        const double ms = best->second / 1e6;
        met = met && ms < kTargetMs;
        std::printf("  %-42s %6.3f ms  %s\n", name, ms, ms < kTargetMs ? "target met" : "TARGET MISSED");
    }
    return met;
}

const bool kTargetAdded = velto::bench::addSummary(printTarget);

} // namespace
