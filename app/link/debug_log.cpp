#include "app/link/debug_log.h"

#include "app/link/network_clock.h"

#include <QDebug>

#include <vector>

namespace velto {
namespace {

struct RepeatWindow {
    bool open = false;
    std::chrono::microseconds start{};
    int printed = 0;
    int counted = 0;
    std::unique_ptr<NetworkTimer> close;  // kept for the next window
};

struct KindWindow {
    QString kind;
    RepeatWindow window;
};

struct RepeatLimiter {
    std::shared_ptr<NetworkClock> clock;  // set by the shell or a test; see runningClock
    // One entry per kind; the kinds are a handful of fixed names, so a scan
    // finds one without making a key.
    std::vector<KindWindow> windows;

    KindWindow* find(QStringView kind)
    {
        for (KindWindow& w : windows)
            if (w.kind == kind)
                return &w;
        return nullptr;
    }
};

// Lives until exit, like the other process-wide singletons, so that its
// timers are never destroyed after the event loop, in a static destructor.
RepeatLimiter& limiter()
{
    static auto* instance = new RepeatLimiter;
    return *instance;
}

// A line can come before anyone has set a clock (a test of the link
// alone), so the event loop's stands in until then.
const std::shared_ptr<NetworkClock>& runningClock(RepeatLimiter& l)
{
    if (!l.clock)
        l.clock = systemNetworkClock();
    return l.clock;
}

void closeWindow(RepeatWindow& w, const QString& kind)
{
    if (w.counted > 0)
        debugPrint(QStringLiteral("%1: %2 more lines like it in the last %3 s")
                       .arg(kind)
                       .arg(w.counted)
                       .arg(kRepeatWindow.count()));
    w.open = false;
    w.printed = 0;
    w.counted = 0;
    if (w.close)
        w.close->stop();
}

} // namespace

void debugPrint(const QString& line)
{
    qDebug().noquote() << line;
}

void debugPrintRepeated(QStringView kind, const QString& line)
{
    if (debugRepeatAdmits(kind))
        debugPrint(line);
}

bool debugRepeatAdmits(QStringView kind)
{
    RepeatLimiter& l = limiter();
    NetworkClock& clock = *runningClock(l);
    const auto now = clock.now();
    KindWindow* entry = l.find(kind);
    if (!entry) {
        l.windows.push_back({kind.toString(), {}});
        entry = &l.windows.back();
    }
    RepeatWindow& w = entry->window;
    if (w.open && now - w.start >= kRepeatWindow)
        closeWindow(w, entry->kind);
    if (!w.open) {
        w.open = true;
        w.start = now;
    }
    if (w.printed < kRepeatBurst) {
        ++w.printed;
        return true;
    }
    ++w.counted;
    if (!w.close) {
        w.close = clock.createTimer([key = entry->kind] {
            if (KindWindow* found = limiter().find(key))
                closeWindow(found->window, key);
        });
    }
    if (!w.close->isActive())
        w.close->start(std::chrono::duration_cast<std::chrono::microseconds>(kRepeatWindow) - (now - w.start), false);
    return false;
}

void setDebugLogClock(std::shared_ptr<NetworkClock> clock)
{
    resetDebugLogForTesting();
    limiter().clock = std::move(clock);
}

void resetDebugLogForTesting()
{
    RepeatLimiter& l = limiter();
    l.windows.clear();
    l.clock.reset();
}

const std::shared_ptr<NetworkClock>& debugLogClock()
{
    return runningClock(limiter());
}

} // namespace velto
