// Knob painting at 66 x 66 and device pixel ratio 2: a paint served from
// the image cache, and a cache miss that rasterises the picture; and the
// frames of a device stream, on a bare window and on the Setup page as the
// shell builds it.
#include "app/controls/knob/knob_image_cache.h"
#include "app/controls/knob/knob_painter.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/link/osc_binding.h"
#include "tests/support/frame_wait.h"
#include "tests/support/shell_window.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

using velto::KnobImageCache;
using velto::KnobPainter;

constexpr double kDpr = 2.0;
const QSizeF kSize(66, 66);

// A knob as the pages have them: a value arc, four notches and the noise.
KnobPainter typicalKnob(double position)
{
    KnobPainter k;
    k.position = position;
    k.ticks = {0.25, 0.5, 0.75, 0.95};
    k.noise = velto::knobNoiseImage();
    k.devicePixelRatio = kDpr;
    return k;
}

QImage target()
{
    QImage img(int(kSize.width() * kDpr), int(kSize.height() * kDpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(kDpr);
    img.fill(Qt::transparent);
    return img;
}

void BM_KnobPaintFromCache(benchmark::State& state)
{
    velto::knobImageCache().clear();
    QImage img = target();
    const KnobPainter knob = typicalKnob(0.6);
    {
        QPainter warm(&img);
        knob.paint(warm, kSize);
    }
    for (auto _ : state) {
        QPainter p(&img);
        knob.paint(p, kSize);
    }
    benchmark::DoNotOptimize(img.constBits());
}
BENCHMARK(BM_KnobPaintFromCache)->Unit(benchmark::kMicrosecond);

void BM_KnobPaintCacheMiss(benchmark::State& state)
{
    QImage img = target();
    int step = 0;
    for (auto _ : state) {
        // Each iteration starts cold and paints a new position.
        velto::knobImageCache().clear();
        const KnobPainter knob = typicalKnob((step++ % 241) / 240.0);
        QPainter p(&img);
        knob.paint(p, kSize);
    }
    benchmark::DoNotOptimize(img.constBits());
}
BENCHMARK(BM_KnobPaintCacheMiss)->Unit(benchmark::kMicrosecond);

// The first picture of a knob size also paints the track and value ring
// that all pictures of that size share; cycling through more sizes than
// those are kept for makes every iteration such a first.
void BM_KnobPaintFirstOfItsSize(benchmark::State& state)
{
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(kDpr);
    int step = 0;
    for (auto _ : state) {
        velto::knobImageCache().clear();
        const double side = 60.0 + (step++ % 17);
        QPainter p(&img);
        typicalKnob(0.6).paint(p, QSizeF(side, side));
    }
    benchmark::DoNotOptimize(img.constBits());
}
BENCHMARK(BM_KnobPaintFirstOfItsSize)->Unit(benchmark::kMicrosecond);

// The whole widget paint from the cache: picture, value text and caption.
void BM_KnobWidgetRenderFromCache(benchmark::State& state)
{
    velto::knobImageCache().clear();
    velto::RotaryKnobConfig config;
    config.min = 0;
    config.max = 100;
    config.value = 42;
    config.format = QStringLiteral("%.1f");
    config.label = QStringLiteral("Gain");
    velto::RotaryKnob knob(config);
    knob.resize(knob.sizeHint());
    QImage img(knob.size() * kDpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(kDpr);
    knob.render(&img);
    for (auto _ : state)
        knob.render(&img);
    benchmark::DoNotOptimize(img.constBits());
}
BENCHMARK(BM_KnobWidgetRenderFromCache)->Unit(benchmark::kMicrosecond);

// One frame of a device stream on a shown knob: a new value, then the
// window's repaint of what it changed (dial and centre value). The values
// go round fewer positions than the image cache holds, so the pictures come
// from it as they do on a page once a stream has gone round.
void BM_KnobStreamFrame(benchmark::State& state)
{
    velto::knobImageCache().clear();
    QWidget window;
    velto::RotaryKnobConfig config;
    config.min = -1;
    config.max = 1;
    config.value = 0;
    config.label = QStringLiteral("Position X");
    config.snapConfig.snapPoints = {0.0};
    auto* knob = new velto::RotaryKnob(config, &window);
    knob->move(20, 20);
    window.resize(200, 200);
    window.show();
    auto frame = [knob](int step) {
        knob->setValue(-0.4 + 0.008 * (step % 100));
        QApplication::processEvents();
    };
    // Once round first, so that every timed frame finds its picture.
    for (int step = 0; step < 100; ++step)
        frame(step);
    int step = 0;
    for (auto _ : state)
        frame(step++);
}
BENCHMARK(BM_KnobStreamFrame)->Unit(benchmark::kMicrosecond);

// The value a frame finds of a stream that sweeps 0..100 there and back in
// 100 steps at 300 messages a second, about 55 frames a second; the frames
// find the same values again after kSweepFrames.
constexpr int kSweepFrames = 110;
double sweptValue(int frame)
{
    const int message = int(qint64(frame) * 60 / 11) % 200;
    return message <= 100 ? message : 200 - message;
}

// One frame of the Setup page's LED brightness knob: the value as the
// binding hands it over, then the window's repaint. Apart, so that a
// profile can count what the frames alone cost.
[[gnu::noinline]] void ledKnobFrame(velto::OscRotaryKnob* knob, int frame)
{
    knob->onOscMessage(velto::OscArgs{velto::OscArg(float(sweptValue(frame)))});
    QApplication::processEvents();
}

// The same on a page as the shell builds it: the knob on its panel, which
// it paints behind itself, in the window at 1200 x 800, connected. An
// iteration is the frames of one whole sweep, so that every run sees the
// same values as often.
void BM_KnobStreamFrameOnPage(benchmark::State& state)
{
    constexpr int kSetup = 6;
    velto::test::ShellWindow w;
    if (!w.show(kSetup) || !w.connect()) {
        state.SkipWithError("the window did not come up");
        return;
    }
    velto::OscRotaryKnob* knob = nullptr;
    for (velto::OscRotaryKnob* k : w.page(kSetup)->findChildren<velto::OscRotaryKnob*>()) {
        if (k->binding()->oscAddress() == QLatin1String("/device/led_brightness"))
            knob = k;
    }
    if (!knob || !velto::test::waitForQuietPaints(&w.root)) {
        state.SkipWithError("no LED brightness knob");
        return;
    }
    // Round the sweep a few times first: the stream has been going a while.
    for (int frame = 0; frame < 4 * kSweepFrames; ++frame) {
        knob->onOscMessage(velto::OscArgs{velto::OscArg(float(sweptValue(frame)))});
        QApplication::processEvents();
    }
    for (auto _ : state) {
        for (int frame = 0; frame < kSweepFrames; ++frame)
            ledKnobFrame(knob, frame);
    }
    // Seconds a frame.
    state.counters["frame"] = benchmark::Counter(
        double(kSweepFrames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KnobStreamFrameOnPage)->Unit(benchmark::kMicrosecond);

} // namespace
