// A 65³ .cube imported through the 3D LUT actions into the simulator's
// flash over loopback: open, parse, resample to 17³, erase, 33 chunks with
// their CRCs, verify, apply, and the status poll after it. The first run
// checks that the LUT region holds the packed table byte for byte. Every
// wait is bounded, so a lost reply ends the run with an error instead of
// hanging it.
#include "app/color/color_lut_actions.h"
#include "app/formats/cube_lut.h"
#include "app/formats/lut3d_blob.h"
#include "app/link/network.h"
#include "app/shell/app_root.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/sim_flash.h"
#include "tests/support/sim_lut3d.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace velto;

constexpr int kSize = 65;
constexpr qint64 kWaitMs = 30000;

QByteArray cubeText()
{
    QByteArray text = "LUT_3D_SIZE 65\n";
    for (int b = 0; b < kSize; ++b)
        for (int g = 0; g < kSize; ++g)
            for (int r = 0; r < kSize; ++r) {
                const double x = double(r) / (kSize - 1), y = double(g) / (kSize - 1), z = double(b) / (kSize - 1);
                text += QByteArray::number(std::pow(x, 2.2), 'f', 6) + ' ' + QByteArray::number(y * (1 - 0.2 * z), 'f', 6)
                    + ' ' + QByteArray::number(std::sqrt(z), 'f', 6) + '\n';
            }
    return text;
}

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > kWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_Lut3dImport65(benchmark::State& state)
{
    sim::DeviceSim sim;
    sim::SimFlash* flash = sim::installFlashHandlers(sim);
    sim::installLut3dHandlers(sim, flash);
    Network network;
    network.setAutoReconnect(false);
    AppRoot root(&network);
    test::FakeFileDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath("grade.cube");
    const QByteArray text = cubeText();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            state.SkipWithError("cannot write the .cube");
            return;
        }
    }
    if (!sim.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    auto connecting = network.connect(QStringLiteral("127.0.0.1"), sim.port());
    if (!waitFor([&] { return network.isConnected(); })) {
        state.SkipWithError("no link");
        return;
    }
    auto* actions = new ColorLutActions(1);
    int finished = 0;
    QObject::connect(actions, &ColorLutActions::actionFinished, [&] { ++finished; });
    root.setContent(actions);

    const auto parsed = lut::CubeLut::parse(text);
    const QByteArray expected = parsed.ok() ? lut::packLut3dBlob(parsed.value(), QStringLiteral("grade")) : QByteArray();
    bool checked = false;
    for (auto _ : state) {
        dialogs.answerOpen(path);
        const int before = finished;
        actions->importCube();
        // The import, then the status poll that follows it.
        if (!waitFor([&] { return finished >= before + 2; })) {
            state.SkipWithError("import did not finish");
            return;
        }
        if (!checked) {
            if (flash->bytes(0xFE0000, lut::kLut3dBlobSize) != expected) {
                state.SkipWithError("flash does not hold the packed table");
                return;
            }
            checked = true;
        }
    }
    state.counters["chunks"] = double(sim.receivedOn(QStringLiteral("/assets/fonts/nor/write")).size())
        / double(state.iterations());
}
BENCHMARK(BM_Lut3dImport65)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
