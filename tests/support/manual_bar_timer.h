#pragma once

// A bottom-bar timer whose time the test runs out by hand, instead of
// waiting seconds; the log it shares says what the host asked of it.
#include "app/controls/dialogs/bottom_bar_host.h"

#include <QList>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

namespace velto::test {

class ManualBarTimer final : public AlertTimer {
public:
    struct Log {
        QList<int> starts;
        // What runs when the time is up; empty once stopped.
        std::function<void()> expired;
        bool active = false;
    };

    explicit ManualBarTimer(std::shared_ptr<Log> log) : m_log(std::move(log)) {}

    // Puts a manual timer into `host` and returns its log.
    static std::shared_ptr<Log> install(BottomBarHost* host)
    {
        auto log = std::make_shared<Log>();
        host->setTimer(std::make_unique<ManualBarTimer>(log));
        return log;
    }

    void start(int ms, std::function<void()> expired) override
    {
        m_log->starts << ms;
        m_log->expired = std::move(expired);
        m_log->active = true;
    }
    void stop() override
    {
        m_log->active = false;
        m_log->expired = nullptr;
    }

private:
    std::shared_ptr<Log> m_log;
};

// Runs out the time of the bar on screen; false when no timer was running.
[[nodiscard]] inline bool expire(ManualBarTimer::Log& log)
{
    if (!log.active || !log.expired)
        return false;
    log.active = false;
    auto run = std::move(log.expired);
    log.expired = nullptr;
    run();
    return true;
}

// A shown window of `size` with a context widget two levels inside, whose
// bars run on a manual timer.
struct BarWindow {
    explicit BarWindow(QSize size)
    {
        window->resize(size);
        window->show();
        timer = ManualBarTimer::install(BottomBarHost::of(context));
    }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* context = new QWidget(new QWidget(window.get()));
    std::shared_ptr<ManualBarTimer::Log> timer;
};

} // namespace velto::test
