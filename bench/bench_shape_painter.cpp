// The shape canvas at 800 × 450: the warp tool with a bent 9 × 9 mesh over
// a 9 × 9 warp table, with text and sprite boxes, and the colour-field mode
// with all 220 cells and points. Each as a repaint during a drag (a mesh
// point or a field point moves every frame; target: at most 3 ms of CPU
// time) and as a first paint, with nothing kept from an earlier one. Each
// with Qt's fill threads and with fills on the painting thread alone.
#include "app/send/shape/shape_moving_target.h"
#include "app/send/shape/shape_painter.h"
#include "bench/support/bench_main.h"
#include "tests/send/shape/shape_scene.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

namespace {

using namespace velto;

// `drag` moves a mesh point (or the selected field point) before every
// paint; `cold` also changes the warp table (or a cell's gain), so that
// nothing drawn before can be reused.
void paint(benchmark::State& state, ShapeCanvasState scene, ColorFieldPicture* colorField, bool cold)
{
    QImage img(800, 450, QImage::Format_ARGB32_Premultiplied);
    // Qt's raster engine splits large fills over its global thread pool;
    // on a busy machine the hand-offs cost more than the fills, so both
    // ways are measured.
    const int threads = int(state.range(0));
    QThreadPool::globalInstance()->setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
    int frame = 0;
    for (auto _ : state) {
        const double step = 0.01 * (++frame % 50);
        if (colorField) {
            colorField->points[1].x = 0.5 + step;
            if (cold)
                colorField->gainG[7] = 400 + frame % 600;
        } else {
            scene.meshPoints[40] = {10 + 100 * step, -5};
            if (cold)
                (*scene.lutPoints)[40] = QPointF(0.5 + step / 10, 0.5);
        }
        QPainter p(&img);
        ShapePainter(scene, QStringLiteral("w40"), {}, colorField).paint(p, QSizeF(800, 450));
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_ShapeCanvasMesh(benchmark::State& state)
{
    paint(state, velto::test::warpScene(9, 25), nullptr, false);
}

void BM_ShapeCanvasColorField(benchmark::State& state)
{
    ShapeCanvasState s = velto::test::warpScene(9, 25);
    s.mode = ShapeCanvasMode::colorField;
    ColorFieldPicture f = velto::test::fieldScene();
    paint(state, s, &f, false);
}

void BM_ShapeCanvasMeshFirstPaint(benchmark::State& state)
{
    paint(state, velto::test::warpScene(9, 25), nullptr, true);
}

void BM_ShapeCanvasColorFieldFirstPaint(benchmark::State& state)
{
    ShapeCanvasState s = velto::test::warpScene(9, 25);
    s.mode = ShapeCanvasMode::colorField;
    ColorFieldPicture f = velto::test::fieldScene();
    paint(state, s, &f, true);
}
// This process's CPU time so far, every thread (Qt's fill threads too), in
// seconds.
double shapeBenchProcessCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Values streamed from the device with the move tool, a frame at a time:
// position, scale and crop change before every paint, on a canvas whose
// frame edges fall inside pixels. Reported as the CPU of every thread.
void BM_ShapeCanvasDeviceValues(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    ShapeCanvasState scene;
    scene.send = 1;
    scene.tool = QStringLiteral("move");
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xFF0C0C0E);
    int frame = 0;
    const double before = shapeBenchProcessCpu();
    for (auto _ : state) {
        const double step = 0.01 * (++frame % 40);
        scene.shape.posX = 0.3 + step;
        scene.shape.scaleX = 0.6 + step;
        scene.shape.scaleY = 0.7 + step / 2;
        scene.shape.cropLeft = 0.05 + step / 4;
        QPainter p(&img);
        ShapePainter(scene, QString()).paint(p, QSizeF(size), 12);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["process_cpu_us"] =
        benchmark::Counter((shapeBenchProcessCpu() - before) * 1e6 / double(state.iterations()));
}
BENCHMARK(BM_ShapeCanvasDeviceValues)->Args({776, 441})->Args({640, 363})->Unit(benchmark::kMillisecond);

// A crop from the device, as the canvas repaints it: only the region the
// crop moves, several rectangles, the rest left from the frame before.
void BM_ShapeCanvasCropRepaint(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    ShapeCanvasState scene;
    scene.send = 1;
    scene.tool = QStringLiteral("move");
    scene.shape.posX = 0.45;
    scene.shape.scaleX = 0.7;
    scene.shape.scaleY = 0.8;
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xFF0C0C0E);
    {
        QPainter p(&img);
        ShapePainter(scene, QString()).paint(p, QSizeF(size), 12);
    }
    int frame = 0;
    const double before = shapeBenchProcessCpu();
    for (auto _ : state) {
        const ShapeCanvasState was = scene;
        scene.shape.cropLeft = 0.005 * (++frame % 80);
        const std::optional<QRegion> area = cropRepaintArea(was, scene);
        img.paintEngine()->setSystemClip(area ? *area : QRegion());
        QPainter p(&img);
        ShapePainter(scene, QString()).paint(p, QSizeF(size), 12);
        p.end();
        img.paintEngine()->setSystemClip(QRegion());
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["process_cpu_us"] =
        benchmark::Counter((shapeBenchProcessCpu() - before) * 1e6 / double(state.iterations()));
}
BENCHMARK(BM_ShapeCanvasCropRepaint)->Args({776, 441})->Unit(benchmark::kMillisecond);

// Once Qt has started its fill threads they stay in use, so the runs on
// the painting thread alone go first.
BENCHMARK(BM_ShapeCanvasMesh)->ArgName("rasterThreads")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCanvasColorField)->ArgName("rasterThreads")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCanvasMeshFirstPaint)->ArgName("rasterThreads")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCanvasColorFieldFirstPaint)->ArgName("rasterThreads")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCanvasMesh)->ArgName("rasterThreads")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCanvasColorField)->ArgName("rasterThreads")->Arg(0)->Unit(benchmark::kMillisecond);

bool printTarget(const velto::bench::Results& results)
{
    constexpr double kTargetMs = 3;
    bool met = true;
    std::printf("\nCanvas paint at 800 x 450, CPU time (target for a frame of a drag: at most %.0f ms):\n", kTargetMs);
    std::printf("(rasterThreads:0 is Qt's own fill threading, rasterThreads:1 fills on the painting thread)\n");
    struct Row {
        const char* drag;
        const char* first;
    };
    for (const Row row : {Row{"BM_ShapeCanvasMesh/rasterThreads:1", "BM_ShapeCanvasMeshFirstPaint/rasterThreads:1"},
                          Row{"BM_ShapeCanvasColorField/rasterThreads:1",
                              "BM_ShapeCanvasColorFieldFirstPaint/rasterThreads:1"},
                          Row{"BM_ShapeCanvasMesh/rasterThreads:0", nullptr},
                          Row{"BM_ShapeCanvasColorField/rasterThreads:0", nullptr}}) {
        const auto drag = results.bestCpuNs.find(row.drag);
        if (drag == results.bestCpuNs.end())
            continue;
        const double ms = drag->second / 1e6;
        // The target is for the painting thread; Qt's own threading is shown
        // beside it, its hand-offs varying with the machine's load.
        const bool target = row.first != nullptr;
        const bool rowMet = ms <= kTargetMs;
        met = met && (rowMet || !target);
        std::printf("  %-42s drag %6.3f ms", row.drag, ms);
        const auto first = row.first ? results.bestCpuNs.find(row.first) : results.bestCpuNs.end();
        if (first != results.bestCpuNs.end())
            std::printf("  beside a first paint %6.3f ms", first->second / 1e6);
        std::printf("  %s\n", !target ? "" : rowMet ? "target met" : "TARGET MISSED");
    }
    return met;
}

const bool kTargetAdded = velto::bench::addSummary(printTarget);

} // namespace
