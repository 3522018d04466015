// What one device value costs the shown window from the registry on: the
// window as the shell builds it (1200 x 800, on Send 1), values handed to
// the registry as the link hands them over, so the socket, the kernel and
// the decoder are left out. The window's clock and the console's are fake:
// a frame passes every 17 values (1000 a second at 60 frames), and the
// paints that frame asked for run before the next value. Reported: time per
// value, the frame's work and the log's rows included.
#include "app/link/debug_log.h"
#include "app/link/frame_tick.h"
#include "app/link/network.h"
#include "app/link/osc_param.h"
#include "app/link/osc_registry.h"
#include "app/shell/app_root.h"
#include "app/shell/my_app.h"
#include "app/shell/my_home_page.h"
#include "bench/support/bench_main.h"
#include "tests/support/fake_clock.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace velto;

constexpr int kValuesPerFrame = 17;
constexpr int kSend1Page = 1;

struct Window {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    Network network;
    AppRoot root{&network, nullptr, clock};
    MyHomePage* home = nullptr;

    bool show()
    {
        network.setAutoReconnect(false);
        setDebugLogClock(clock);
        applyAppTheme();
        root.setContent(new MyApp(&root));
        home = root.findChild<MyHomePage*>();
        if (!home)
            return false;
        home->select(kSend1Page);
        root.resize(1200, 800);
        root.show();
        if (!QTest::qWaitForWindowExposed(&root))
            return false;
        frame();
        return true;
    }
    void frame()
    {
        clock->advance(FrameTick::kFrame);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

Window* window()
{
    // Kept until exit: the suite's runs share it.
    static Window* w = [] {
        qputenv("VELTO_DISCOVERY_OFFLINE", "1");
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        auto* made = new Window;
        return made->show() ? made : nullptr;
    }();
    return w;
}

int listenersOn(const QString& address)
{
    const OscParam* p = OscRegistry::instance().allParams().find(address);
    return p ? int(p->listeners().size()) : 0;
}

void dispatchAll(benchmark::State& state, const QString& address, const std::vector<OscArgs>& values, bool heard)
{
    Window* w = window();
    if (!w) {
        state.SkipWithError("the window was not shown");
        return;
    }
    if ((listenersOn(address) > 0) != heard) {
        state.SkipWithError(heard ? "no control listens" : "a control listens");
        return;
    }
    auto& registry = OscRegistry::instance();
    size_t next = 0;
    int inFrame = 0;
    for (auto _ : state) {
        registry.dispatch(address, values[next]);
        next = (next + 1) % values.size();
        if (++inFrame == kValuesPerFrame) {
            inFrame = 0;
            w->frame();
        }
    }
    w->frame();
    state.SetItemsProcessed(state.iterations());
}

const QString kCropLeft = QStringLiteral("/send/1/shape/crop/left");

void BM_ConstantKnob(benchmark::State& state)
{
    dispatchAll(state, kCropLeft, {OscArgs{0.5}}, true);
}

void BM_SweepingKnob(benchmark::State& state)
{
    std::vector<OscArgs> sweep;
    for (int i = 0; i < 100; ++i)
        sweep.push_back(OscArgs{0.05 + 0.35 * i / 99.0});
    dispatchAll(state, kCropLeft, sweep, true);
}

void BM_AddressNoControlShows(benchmark::State& state)
{
    std::vector<OscArgs> sweep;
    for (int i = 0; i < 100; ++i)
        sweep.push_back(OscArgs{i / 99.0});
    dispatchAll(state, QStringLiteral("/bench/nobody/listens"), sweep, false);
}

// The window is built before the first run, so that its making does not
// count as values and the runs are sized on the values alone.
void showWindow(const benchmark::State&)
{
    window();
}

BENCHMARK(BM_ConstantKnob)->Setup(showWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SweepingKnob)->Setup(showWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddressNoControlShows)->Setup(showWindow)->Unit(benchmark::kMicrosecond);

} // namespace
