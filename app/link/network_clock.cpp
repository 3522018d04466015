#include "app/link/network_clock.h"

#include "engine/error_guard.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace velto {
namespace {

class HostedTimer;

// Receives the events of every timer of the main thread. A QTimer of its own
// per timer is a QObject made, connected, disconnected and destroyed for each
// request to the device: on loopback that is a good share of a round trip.
class TimerHost final : public QObject {
public:
    static TimerHost& instance()
    {
        // Kept until exit, like the timers' owners that outlive the loop.
        static TimerHost* host = new TimerHost;
        return *host;
    }

    int start(HostedTimer* timer, int ms)
    {
        // Precise: coarse timers may fire 5 % early or late; the flush and
        // the handshake are meant to the millisecond.
        const int id = startTimer(ms, Qt::PreciseTimer);
        if (id != 0)
            m_timers.push_back({id, timer});
        return id;
    }
    void stop(int id)
    {
        killTimer(id);
        const auto it = std::find_if(m_timers.begin(), m_timers.end(), [id](const auto& t) { return t.first == id; });
        if (it == m_timers.end())
            return;
        *it = m_timers.back();
        m_timers.pop_back();
    }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Few run at once (the link's, the controls' and each waiting request's).
    std::vector<std::pair<int, HostedTimer*>> m_timers;
};

class HostedTimer final : public NetworkTimer {
public:
    explicit HostedTimer(std::function<void()> onTimeout)
        : m_onTimeout(std::make_shared<const std::function<void()>>(std::move(onTimeout)))
    {
    }
    ~HostedTimer() override { stop(); }

    void start(std::chrono::microseconds interval, bool periodic) override
    {
        stop();
        // Rounded up, so a wait never ends before its interval.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(interval, std::chrono::microseconds(0)));
        m_periodic = periodic;
        m_id = TimerHost::instance().start(this, int(std::min<qint64>(ms.count(), std::numeric_limits<int>::max())));
    }
    void stop() override
    {
        if (m_id != 0)
            TimerHost::instance().stop(std::exchange(m_id, 0));
    }
    bool isActive() const override { return m_id != 0; }

    // The callback may destroy this timer, so it runs from a reference of
    // its own and nothing here is touched after it.
    void fire()
    {
        if (!m_periodic)
            stop();
        const std::shared_ptr<const std::function<void()>> onTimeout = m_onTimeout;
        engine::guarded(*onTimeout);
    }

private:
    std::shared_ptr<const std::function<void()>> m_onTimeout;
    int m_id = 0;
    bool m_periodic = false;
};

void TimerHost::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    const auto it = std::find_if(m_timers.begin(), m_timers.end(), [id](const auto& t) { return t.first == id; });
    if (it != m_timers.end())
        it->second->fire();
}

// A timer made on another thread, where the host's timers cannot run.
class QtNetworkTimer final : public NetworkTimer {
public:
    explicit QtNetworkTimer(std::function<void()> onTimeout)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [f = std::move(onTimeout)] { engine::guarded(f); });
    }

    void start(std::chrono::microseconds interval, bool periodic) override
    {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(interval, std::chrono::microseconds(0)));
        m_timer.setSingleShot(!periodic);
        m_timer.start(ms);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemNetworkClock final : public NetworkClock {
public:
    std::chrono::microseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    std::unique_ptr<NetworkTimer> createTimer(std::function<void()> onTimeout) override
    {
        // The host lives on the application's thread; it is made there only.
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread() && TimerHost::instance().thread() == app->thread())
            return std::make_unique<HostedTimer>(std::move(onTimeout));
        return std::make_unique<QtNetworkTimer>(std::move(onTimeout));
    }
};

} // namespace

std::shared_ptr<NetworkClock> systemNetworkClock()
{
    static const auto clock = std::make_shared<SystemNetworkClock>();
    return clock;
}

} // namespace velto
