// Converting the largest picture the sprite upload produces, 832 x 455
// after scaling (a 3840 x 2160 picture comes down to 810 x 455, padded to
// 832), into a 15-colour sprite. Target: under 50 ms. Two pictures: a smooth
// gradient (many distinct colours for the median cut) and a flat logo with
// a transparent surround (few colours, many transparent pixels).
#include "app/storage/sprite_convert.h"
#include "bench/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kWidth = 832;
constexpr int kHeight = 455;
constexpr double kTargetNs = 50e6;

QByteArray gradient()
{
    QByteArray rgba(kWidth * kHeight * 4, '\0');
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            char* p = rgba.data() + (y * kWidth + x) * 4;
            p[0] = char(x * 255 / (kWidth - 1));
            p[1] = char(y * 255 / (kHeight - 1));
            p[2] = char((x ^ y) & 0xFF);
            p[3] = char(255);
        }
    }
    return rgba;
}

QByteArray logo()
{
    QByteArray rgba(kWidth * kHeight * 4, '\0');
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - kWidth / 2;
            const int dy = y - kHeight / 2;
            if (dx * dx + dy * dy > 200 * 200)
                continue;  // transparent surround
            char* p = rgba.data() + (y * kWidth + x) * 4;
            const int band = (x / 104) % 4;
            p[0] = char(band == 0 ? 230 : 20);
            p[1] = char(band == 1 ? 200 : 40);
            p[2] = char(band >= 2 ? 210 : 30);
            p[3] = char(255);
        }
    }
    return rgba;
}

void convert(benchmark::State& state, const QByteArray& rgba)
{
    for (auto _ : state) {
        auto sprite = velto::convertSprite(QStringLiteral("bench"), kWidth, kHeight, rgba);
        benchmark::DoNotOptimize(sprite);
    }
}

void convertGradient(benchmark::State& state)
{
    static const QByteArray rgba = gradient();
    convert(state, rgba);
}

void convertLogo(benchmark::State& state)
{
    static const QByteArray rgba = logo();
    convert(state, rgba);
}

BENCHMARK(convertGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(convertLogo)->Unit(benchmark::kMillisecond);

bool printTarget(const velto::bench::Results& results)
{
    bool met = true;
    std::printf("\nconvertSprite 832 x 455 (target under 50 ms):\n");
    for (const char* name : {"convertGradient", "convertLogo"}) {
        const auto it = results.bestNs.find(name);
        if (it == results.bestNs.end())
            continue;
        const bool ok = it->second < kTargetNs;
        met = met && ok;
        std::printf("  %-16s %7.2f ms  %s\n", name, it->second / 1e6, ok ? "met" : "MISSED");
    }
    return met;
}

const bool kTargetAdded = velto::bench::addSummary(printTarget);

} // namespace
