// Device values for controls on the shown page: the window as the shell
// builds it (1200 x 800, offscreen unless QT_QPA_PLATFORM names another
// platform), connected over loopback to velto-sim, which streams values to
// the page's controls at 300 and 1000 messages a second; each stream's values
// change with every message unless the row says otherwise. The simulator is
// a process of its own, so this process's CPU (user and system, every
// thread, Qt's raster pool too) is the window's alone. Reported per row: that
// CPU in % of one core, over eight seconds after the page settled, and the
// messages that arrived a second.
//
// The same measure from outside: velto-sim --stream <address>:<rate>[:values]
// beside the release program, and top -p on the program.
#include "app/link/network.h"
#include "app/link/osc_param.h"
#include "app/link/osc_registry.h"
#include "app/link/request_queue.h"
#include "app/shell/app_root.h"
#include "app/shell/my_home_page.h"
#include "app/shell/my_app.h"
#include "bench/support/bench_main.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kSettleSeconds = 1.0;
constexpr double kMeasureSeconds = 8.0;
constexpr int kRates[] = {300, 1000};
constexpr double kTargetPercent = 10;
constexpr double kTargetGrowth = 1.25;

// Destinations in the rail's order.
enum Page { systemPage = 0, send1Page = 1, mixerPage = 4, returnPage = 5, setupPage = 6 };

struct Stream {
    const char* address;
    const char* values;
};

struct Row {
    const char* name;
    Page page;
    std::vector<Stream> streams;
    // A control on the page listens to every address of the row.
    bool shown = true;
};

const std::vector<Row>& rows()
{
    static const std::vector<Row> all = {
        {"Send 1, canvas position and scale",
         send1Page,
         {{"/send/1/shape/pos/x", "0.3..0.7"},
          {"/send/1/shape/pos/y", "0.3..0.7"},
          {"/send/1/shape/scale/x", "0.5..1.5"},
          {"/send/1/shape/scale/y", "0.5..1.5"}}},
        {"Send 1, crop knob /send/1/shape/crop/left", send1Page, {{"/send/1/shape/crop/left", "0.05..0.4"}}},
        {"Send 1, the same knob, constant 0.5", send1Page, {{"/send/1/shape/crop/left", "0.5"}}},
        {"Return, canvas position and scale",
         returnPage,
         {{"/output/shape/pos/x", "0.3..0.7"},
          {"/output/shape/pos/y", "0.3..0.7"},
          {"/output/shape/scale/x", "0.5..1.5"},
          {"/output/shape/scale/y", "0.5..1.5"}}},
        {"Setup, LED brightness knob", setupPage, {{"/device/led_brightness", "0..100"}}},
        {"Mixer, two cells' alpha", mixerPage, {{"/send/1/pip/2/alpha", "0..1"}, {"/send/2/pip/1/alpha", "0..1"}}},
        {"System, input tiles' resolution and rate",
         systemPage,
         {{"/input/1/resolution", "1920x1080,1280x720"}, {"/input/1/framerate", "50,59.94"}}},
        {"Send 1, input tiles' resolution and rate",
         send1Page,
         {{"/input/1/resolution", "1920x1080,1280x720"}, {"/input/1/framerate", "50,59.94"}}},
        {"System, an address no control shows", systemPage, {{"/bench/nobody/listens", "0..1"}}, false},
    };
    return all;
}

// This process's user and system time so far, every thread, in seconds.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop as the program's own does, for `seconds`.
void runLoop(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A real UDP socket that counts the datagrams it hands the link.
class CountingSocket final : public velto::DatagramSocket {
public:
    explicit CountingSocket(qint64* count)
        : m_count(count)
        , m_real(velto::createUdpDatagramSocket())
    {
        QObject::connect(m_real.get(), &DatagramSocket::readyRead, this, &DatagramSocket::readyRead);
        QObject::connect(m_real.get(), &DatagramSocket::readyWrite, this, &DatagramSocket::readyWrite);
    }
    bool bind(QAbstractSocket::NetworkLayerProtocol family) override { return m_real->bind(family); }
    quint16 localPort() const override { return m_real->localPort(); }
    qint64 writeDatagram(const QByteArray& d, const QHostAddress& to, quint16 port) override
    {
        return m_real->writeDatagram(d, to, port);
    }
    bool hasPendingDatagrams() const override { return m_real->hasPendingDatagrams(); }
    bool readDatagram(velto::ReceivedDatagram* out) override
    {
        const bool read = m_real->readDatagram(out);
        *m_count += read ? 1 : 0;
        return read;
    }
    void setWriteNotificationsEnabled(bool on) override { m_real->setWriteNotificationsEnabled(on); }
    QString errorString() const override { return m_real->errorString(); }
    void close() override { m_real->close(); }

private:
    qint64* m_count;
    std::unique_ptr<DatagramSocket> m_real;
};

// The window as the entry builds it (tests/support/shell_window.h does the
// same), shown once for every row, over a link whose datagrams are counted.
struct Window {
    qint64 datagrams = 0;
    velto::Network network{velto::NetworkServices{
        nullptr, nullptr, [this] { return std::make_unique<CountingSocket>(&datagrams); }}};
    velto::AppRoot root{&network};
    velto::MyHomePage* home = nullptr;

    bool show()
    {
        network.setAutoReconnect(false);
        velto::applyAppTheme();
        root.setContent(new velto::MyApp(&root));
        home = root.findChild<velto::MyHomePage*>();
        root.resize(1200, 800);
        root.show();
        return home && QTest::qWaitForWindowExposed(&root);
    }
};

Window* window()
{
    // Kept until exit: the suite's runs share it.
    static Window* w = [] {
        qputenv("VELTO_DISCOVERY_OFFLINE", "1");
        // Settings of its own, not the user's.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        auto* made = new Window;
        return made->show() ? made : nullptr;
    }();
    return w;
}

// With VELTO_BENCH_PAINTS set, each row also prints the widgets painted while
// it was measured: paints a second and device pixels a paint, by class: the
// bounding rectangle of each paint, and the pixels of its region (what is
// painted; two cells far apart make a large rectangle of a small region).
std::string typeName(const QObject& object)
{
    const char* mangled = typeid(object).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

class PaintCounter final : public QObject {
public:
    struct Count {
        qint64 paints = 0;
        qint64 pixels = 0;
        qint64 regionPixels = 0;
    };
    std::map<std::string, Count> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            // The dynamic type: many widgets have no meta-object of their own.
            Count& c = counts[typeName(*watched)];
            ++c.paints;
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            c.pixels += qint64(r.width()) * r.height();
            for (const QRect& part : static_cast<QPaintEvent*>(event)->region())
                c.regionPixels += qint64(part.width()) * part.height();
        }
        return false;
    }
};

void printPaints(const PaintCounter& counter, double seconds)
{
    std::vector<std::pair<std::string, PaintCounter::Count>> sorted(counter.counts.begin(), counter.counts.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second.pixels > b.second.pixels; });
    for (const auto& [name, c] : sorted)
        std::printf("    %-50s %7.1f paints/s %9lld px/paint %9lld in region\n", name.c_str(),
                    double(c.paints) / seconds, c.paints ? (long long)(c.pixels / c.paints) : 0LL,
                    c.paints ? (long long)(c.regionPixels / c.paints) : 0LL);
}

// velto-sim with the row's streams, each a share of `rate`.
struct Simulator {
    QProcess process;
    quint16 port = 0;

    bool start(const Row& row, int rate)
    {
        QStringList args{QStringLiteral("--port"), QStringLiteral("0")};
        const double each = double(rate) / double(row.streams.size());
        for (const Stream& s : row.streams)
            args << QStringLiteral("--stream")
                 << QStringLiteral("%1:%2:%3").arg(QLatin1String(s.address)).arg(each).arg(QLatin1String(s.values));
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(VELTO_SIM_PATH), args);
        if (!process.waitForStarted(5000))
            return false;
        static const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+)"));
        QElapsedTimer wait;
        wait.start();
        QByteArray out;
        while (port == 0 && wait.elapsed() < 10000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
            const auto m = listening.match(QString::fromLatin1(out));
            if (m.hasMatch())
                port = quint16(m.captured(1).toUInt());
        }
        return port != 0;
    }
    ~Simulator()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(1000);
    }
};

int listenersOn(const QString& address)
{
    const velto::OscParam* p = velto::OscRegistry::instance().allParams().find(address);
    return p ? int(p->listeners().size()) : 0;
}

void BM_BoundTraffic(benchmark::State& state, const Row& row)
{
    const int rate = int(state.range(0));
    Window* w = window();
    if (!w) {
        state.SkipWithError("the window was not shown");
        return;
    }
    w->home->select(row.page);
    Simulator sim;
    if (!sim.start(row, rate)) {
        state.SkipWithError("velto-sim did not start");
        return;
    }
    try {
        if (!QCoro::waitFor(w->network.connect(QStringLiteral("127.0.0.1"), sim.port)).ok()
            || !QTest::qWaitFor([w] { return w->network.isConnected(); }, 10000)) {
            state.SkipWithError("no link to velto-sim");
            return;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // The page's first questions answered, then a moment of the stream alone.
    (void)QTest::qWaitFor([] { return velto::RequestQueue::instance().isIdle(); }, 10000);
    runLoop(kSettleSeconds);
    for (const Stream& s : row.streams) {
        if ((listenersOn(QLatin1String(s.address)) > 0) != row.shown) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 is %2 by a control")
                                               .arg(QLatin1String(s.address),
                                                    row.shown ? QStringLiteral("not heard") : QStringLiteral("heard"))));
            return;
        }
    }
    double cpu = 0;
    double wall = 0;
    qint64 heard = 0;
    PaintCounter paints;
    const bool countPaints = qEnvironmentVariableIsSet("VELTO_BENCH_PAINTS");
    if (countPaints)
        qApp->installEventFilter(&paints);
    for (auto _ : state) {
        const qint64 before = w->datagrams;
        const double cpuBefore = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        runLoop(kMeasureSeconds);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        cpu += cpuSeconds() - cpuBefore;
        wall += seconds;
        heard += w->datagrams - before;
        state.SetIterationTime(seconds);
    }
    if (countPaints) {
        qApp->removeEventFilter(&paints);
        std::printf("  %s at %d/s:\n", row.name, rate);
        printPaints(paints, wall);
    }
    w->network.disconnect();
    runLoop(0.2);
    state.counters["core_percent"] = cpu / wall * 100;
    state.counters["heard_per_s"] = double(heard) / wall;
}

const bool kRegistered = [] {
    for (const Row& row : rows()) {
        auto* b = benchmark::RegisterBenchmark(row.name, [&row](benchmark::State& s) { BM_BoundTraffic(s, row); });
        for (const int rate : kRates)
            b->Arg(rate);
        b->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
    }
    return true;
}();

// Each row's CPU beside its targets: at most 10 % of one core at either
// rate, and 1000 messages a second at most 1.25 times the cost of 300.
bool printTargets(const velto::bench::Results& results)
{
    const auto percent = [&results](const Row& row, int rate) {
        const auto it = results.counters.find(std::string(row.name) + "/" + std::to_string(rate)
                                              + "/iterations:1/manual_time/core_percent");
        return it == results.counters.end() ? -1.0 : it->second;
    };
    std::printf("\nCPU in %% of one core (target: at most %.0f %% at each rate, 1000/s at most %.2f x 300/s)\n",
                kTargetPercent, kTargetGrowth);
    std::printf("%-46s %9s %9s %7s  %s\n", "what the device streams", "300/s", "1000/s", "ratio", "");
    bool allMet = true;
    for (const Row& row : rows()) {
        const double low = percent(row, 300);
        const double high = percent(row, 1000);
        if (low < 0 || high < 0) {
            std::printf("%-46s %9s %9s %7s  not measured\n", row.name, "", "", "");
            allMet = false;
            continue;
        }
        const double ratio = low > 0 ? high / low : 0;
        const bool met = low <= kTargetPercent && high <= kTargetPercent && ratio <= kTargetGrowth;
        allMet = allMet && met;
        std::printf("%-46s %8.1f%% %8.1f%% %6.2fx  %s\n", row.name, low, high, ratio, met ? "target met" : "missed");
    }
    return allMet;
}

const bool kTargetAdded = velto::bench::addSummary(printTargets);

} // namespace
