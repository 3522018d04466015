/*
 * Direct and timed runs meet in runNow(), so either kind starts the next interval.
 */
#include "app/link/network_rate_limiter.h"

namespace velto {

RateLimiter::RateLimiter(NetworkClock& clock, std::chrono::microseconds interval, std::function<void()> action)
    : m_clock(clock)
    , m_interval(interval)
    , m_action(std::move(action))
    , m_timer(clock.createTimer([this] { runNow(); }))
{
}

void RateLimiter::request()
{
    const auto now = m_clock.now();
    if (!m_lastRun || now - *m_lastRun >= m_interval) {
        runNow();
        return;
    }
    // With a 33 ms interval and a run 10 ms ago, this waits 23 ms; further requests share that
    // wait.
    if (!m_timer->isActive())
        m_timer->start(m_interval - (now - *m_lastRun), false);
}

void RateLimiter::runNow()
{
    m_timer->stop();
    // Stamped before the action, so a request() made inside it is measured from this run.
    m_lastRun = m_clock.now();
    m_action();
}

void RateLimiter::reset()
{
    m_timer->stop();
    m_lastRun.reset();
}

} // namespace velto
