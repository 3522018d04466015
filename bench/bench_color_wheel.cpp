// A 300 px colour wheel with the danger overlay: painted cold (the wheel
// image generated), and from the cached image, where the overlay is
// recomputed on every paint.
#include "app/color/color_wheel_painter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using velto::ColorWheelImageCache;
using velto::ColorWheelPainter;
using velto::Rgb;

constexpr int kSide = 300;

// The analog format matrix as the System page shows it: YUV to RGB, with
// the V column on the wheel.
ColorWheelPainter formatWheel(bool overlays)
{
    const Rgb v{1.5748, -0.4681, 0};
    return ColorWheelPainter(v, {1, 1, 1}, {0, -0.1873, 1.8556}, 2, velto::rgbToWheelCoords(v).z, overlays);
}

QImage target()
{
    QImage img(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void BM_ColorWheelCold(benchmark::State& state)
{
    QImage img = target();
    const ColorWheelPainter wheel = formatWheel(true);
    for (auto _ : state) {
        ColorWheelImageCache::instance().clear();
        QPainter p(&img);
        wheel.paint(p, QSizeF(kSide, kSide));
    }
    benchmark::DoNotOptimize(img.constBits());
}
BENCHMARK(BM_ColorWheelCold)->Unit(benchmark::kMillisecond);

void BM_ColorWheelCachedWithOverlay(benchmark::State& state)
{
    QImage img = target();
    const ColorWheelPainter wheel = formatWheel(true);
    {
        QPainter warm(&img);
        wheel.paint(warm, QSizeF(kSide, kSide));
    }
    for (auto _ : state) {
        QPainter p(&img);
        wheel.paint(p, QSizeF(kSide, kSide));
    }
    benchmark::DoNotOptimize(img.constBits());
}
BENCHMARK(BM_ColorWheelCachedWithOverlay)->Unit(benchmark::kMillisecond);

void BM_ColorWheelCachedImageOnly(benchmark::State& state)
{
    QImage img = target();
    const ColorWheelPainter wheel = formatWheel(false);
    {
        QPainter warm(&img);
        wheel.paint(warm, QSizeF(kSide, kSide));
    }
    for (auto _ : state) {
        QPainter p(&img);
        wheel.paint(p, QSizeF(kSide, kSide));
    }
    benchmark::DoNotOptimize(img.constBits());
}
BENCHMARK(BM_ColorWheelCachedImageOnly)->Unit(benchmark::kMicrosecond);

} // namespace
