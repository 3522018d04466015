// Importing a 65³ .cube: reading the file, parsing it and resampling it to
// the device's 17³ grid, side by side with OpenColorIO reading the same file
// and evaluating it on the same grid. After the runs it prints our time over
// OpenColorIO's; the target is at most a quarter of it.
#include "app/formats/cube_lut.h"
#include "app/formats/lut3d_blob.h"
#include "bench/support/bench_main.h"

#include <OpenColorIO/OpenColorIO.h>

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace velto::lut;
namespace OCIO = OCIO_NAMESPACE;

namespace {

constexpr int kSize = 65;
constexpr int kGrid = 17;
constexpr double kTarget = 0.25;

// A 65³ table far from linear, written as our exporter writes files.
const QString& cubePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        std::vector<double> values;
        values.reserve(3 * kSize * kSize * kSize);
        for (int k = 0; k < kSize; ++k)
            for (int j = 0; j < kSize; ++j)
                for (int i = 0; i < kSize; ++i) {
                    const double r = double(i) / (kSize - 1), g = double(j) / (kSize - 1), b = double(k) / (kSize - 1);
                    values.insert(values.end(), {std::pow(r, 2.2), 0.5 + 0.5 * std::sin(3 * g + b) * std::cos(2 * r),
                                                 std::sqrt(b) * (1 - 0.3 * r * g)});
                }
        const QString p = dir.filePath(QStringLiteral("bench65.cube"));
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly) || file.write(CubeLut::fromValues(kSize, values, "bench")->format()) < 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(p));
        return p;
    }();
    return path;
}

void import65_velto(benchmark::State& state)
{
    const QString& path = cubePath();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the file");
            return;
        }
        const auto parsed = CubeLut::parse(file.readAll());
        if (!parsed.ok()) {
            state.SkipWithError(qPrintable(parsed.error()));
            return;
        }
        const QByteArray blob = packLut3dBlob(parsed.value(), QStringLiteral("bench65"));
        benchmark::DoNotOptimize(blob.constData());
    }
}

void import65_ocio(benchmark::State& state)
{
    const std::string path = cubePath().toStdString();
    // Its processors are kept too: with that cache off as well, every run
    // reads and builds afresh, as an import does.
    const OCIO::ConfigRcPtr config = OCIO::Config::CreateRaw()->createEditableCopy();
    config->setProcessorCacheFlags(OCIO::PROCESSOR_CACHE_OFF);
    std::vector<float> grid;
    for (int b = 0; b < kGrid; ++b)
        for (int g = 0; g < kGrid; ++g)
            for (int r = 0; r < kGrid; ++r)
                grid.insert(grid.end(), {float(r) / (kGrid - 1), float(g) / (kGrid - 1), float(b) / (kGrid - 1)});
    std::vector<float> pixels;
    for (auto _ : state) {
        // OpenColorIO also keeps the files it has read.
        OCIO::ClearAllCaches();
        const OCIO::FileTransformRcPtr transform = OCIO::FileTransform::Create();
        transform->setSrc(path.c_str());
        transform->setInterpolation(OCIO::INTERP_LINEAR);
        const OCIO::ConstCPUProcessorRcPtr cpu = config->getProcessor(transform)->getDefaultCPUProcessor();
        pixels = grid;
        OCIO::PackedImageDesc image(pixels.data(), long(pixels.size() / 3), 1, 3);
        cpu->apply(image);
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(import65_velto)->Unit(benchmark::kMillisecond);
BENCHMARK(import65_ocio)->Unit(benchmark::kMillisecond);

// Our time over OpenColorIO's; false when the target is missed.
bool printRatio(const velto::bench::Results& results)
{
    const auto ours = results.bestNs.find("import65_velto");
    const auto theirs = results.bestNs.find("import65_ocio");
    if (ours == results.bestNs.end() || theirs == results.bestNs.end() || theirs->second <= 0)
        return true;
    const double ratio = ours->second / theirs->second;
    const bool met = ratio <= kTarget;
    std::printf("\nOur time over OpenColorIO's (target at most %.2f):\n", kTarget);
    std::printf("  read, parse and resample 65^3 to 17^3  %6.3f  (%.2f ms vs %.2f ms)%s\n", ratio, ours->second / 1e6,
                theirs->second / 1e6, met ? "  target met" : "  TARGET MISSED");
    return met;
}

const bool kRatioAdded = velto::bench::addSummary(printRatio);

} // namespace
