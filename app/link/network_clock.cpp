#include "app/link/network_clock.h"

#include "engine/error_guard.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>
#include <vector>

namespace velto {
namespace {

class HostedTimer;

// Receives the events of every timer of the main thread. A QTimer of its own
// per timer is a QObject made, connected, disconnected and destroyed for each
// request to the device: on loopback that is a good share of a round trip.
//
// A one-shot wait that ends early (a request answered) leaves its Qt timer
// running for a while, and the next one-shot wait of the same length takes
// it over: the flash asks thousands of times in a row, each with the same
// time-out, and starting and killing a Qt timer for each cost as much again.
// The timer taken over fires no later than the new wait's end; when it fires
// before, it is set again for the rest.
class TimerHost final : public QObject {
public:
    static TimerHost& instance()
    {
        // Kept until exit, like the timers' owners that outlive the loop.
        static TimerHost* host = new TimerHost;
        return *host;
    }

    int start(HostedTimer* timer, int ms, bool periodic)
    {
        if (!periodic) {
            for (Entry& e : m_timers) {
                if (!e.owner && e.ms == ms) {
                    e.owner = timer;
                    e.due = nowMs() + ms;
                    return e.id;
                }
            }
        }
        // Precise: coarse timers may fire 5 % early or late; the flush and
        // the handshake are meant to the millisecond.
        const int id = startTimer(ms, Qt::PreciseTimer);
        if (id != 0)
            m_timers.push_back({id, timer, ms, 0, periodic});
        return id;
    }
    // `early`: a one-shot wait ended before its time, so its Qt timer may
    // linger for the next; one that fired or repeats goes.
    void stop(int id, bool early)
    {
        const auto it = find(id);
        if (it == m_timers.end()) {
            killTimer(id);
            return;
        }
        if (early && !it->periodic && it->ms >= kMinLingeringMs && lingering() < kMaxLingering) {
            it->owner = nullptr;
            return;
        }
        drop(it);
    }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Entry {
        int id = 0;
        HostedTimer* owner = nullptr;  // none while it lingers
        int ms = 0;      // the length of the wait it was started for
        qint64 due = 0;  // set when taken over: not to fire before then
        bool periodic = false;
    };
    // Enough for the waits that end early at once (a request's, the
    // watchdog's, a frame's); more are killed.
    static constexpr int kMaxLingering = 4;
    // Short waits (a frame, a flush) are not worth it: a lingering timer
    // fires once more when nobody takes it over.
    static constexpr int kMinLingeringMs = 100;

    static qint64 nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    std::vector<Entry>::iterator find(int id)
    {
        return std::find_if(m_timers.begin(), m_timers.end(), [id](const Entry& e) { return e.id == id; });
    }
    int lingering() const
    {
        return int(std::count_if(m_timers.begin(), m_timers.end(), [](const Entry& e) { return !e.owner; }));
    }
    void drop(std::vector<Entry>::iterator it)
    {
        killTimer(it->id);
        *it = m_timers.back();
        m_timers.pop_back();
    }

    // Few run at once (the link's, the controls' and each waiting request's).
    std::vector<Entry> m_timers;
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
        m_id = TimerHost::instance().start(this, int(std::min<qint64>(ms.count(), std::numeric_limits<int>::max())),
                                           periodic);
    }
    void stop() override
    {
        if (m_id != 0)
            TimerHost::instance().stop(std::exchange(m_id, 0), true);
    }
    bool isActive() const override { return m_id != 0; }

    // The callback may destroy this timer, so it runs from a reference of
    // its own and nothing here is touched after it.
    void fire()
    {
        if (!m_periodic && m_id != 0)
            TimerHost::instance().stop(std::exchange(m_id, 0), false);
        const std::shared_ptr<const std::function<void()>> onTimeout = m_onTimeout;
        engine::guarded(*onTimeout);
    }

private:
    friend class TimerHost;
    std::shared_ptr<const std::function<void()>> m_onTimeout;
    int m_id = 0;
    bool m_periodic = false;
};

void TimerHost::timerEvent(QTimerEvent* event)
{
    const auto it = find(event->timerId());
    if (it == m_timers.end()) {
        killTimer(event->timerId());
        return;
    }
    // Lingered its time and nobody took it over.
    if (!it->owner) {
        drop(it);
        return;
    }
    const qint64 rest = it->due - nowMs();
    if (rest > 0) {
        // Taken over from an earlier wait, it fired before this one ends.
        HostedTimer* owner = it->owner;
        const int ms = it->ms;
        drop(it);
        const int id = startTimer(int(rest), Qt::PreciseTimer);
        owner->m_id = id;
        // Still matched by the length of the wait: it fires before one of
        // that length would end.
        if (id != 0)
            m_timers.push_back({id, owner, ms, 0, false});
        return;
    }
    it->due = 0;
    it->owner->fire();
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
