// The OKLCH wheel image at 200 px: made cold (a twenty-step chroma search
// per pixel), and taken from the cache afterwards.
#include "app/color/oklch_wheel_image.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

using velto::OklchWheelImageCache;

constexpr int kSide = 200;

void BM_OklchWheelCold(benchmark::State& state)
{
    OklchWheelImageCache& cache = OklchWheelImageCache::picker();
    for (auto _ : state) {
        cache.clear();
        benchmark::DoNotOptimize(cache.image(kSide, 0.6).constBits());
    }
}
BENCHMARK(BM_OklchWheelCold)->Unit(benchmark::kMillisecond);

void BM_OklchWheelCached(benchmark::State& state)
{
    OklchWheelImageCache& cache = OklchWheelImageCache::picker();
    cache.clear();
    (void)cache.image(kSide, 0.6);
    // Lightness moving by less than 0.01, as while the wheel is dragged.
    double lightness = 0.6;
    for (auto _ : state) {
        lightness = lightness > 0.604 ? 0.6 : lightness + 0.001;
        benchmark::DoNotOptimize(cache.image(kSide, lightness).constBits());
    }
}
BENCHMARK(BM_OklchWheelCached)->Unit(benchmark::kMicrosecond);

} // namespace
