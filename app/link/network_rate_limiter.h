#pragma once

// Runs an action at most once per interval: at once when the last run is at
// least an interval ago, otherwise once when the interval is over. The send
// queue's coalescing and the sent-message log share this shape.
#include "app/link/network_clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velto {

class RateLimiter {
public:
    RateLimiter(NetworkClock& clock, std::chrono::microseconds interval, std::function<void()> action);

    // There is something to do: run now or when the interval is over.
    void request();
    // Runs the action now and starts a new interval.
    void runNow();
    // Forgets the last run (the next request runs at once) and cancels a
    // pending one.
    void reset();
    bool pending() const { return m_timer->isActive(); }

private:
    NetworkClock& m_clock;
    std::chrono::microseconds m_interval;
    std::function<void()> m_action;
    std::unique_ptr<NetworkTimer> m_timer;
    std::optional<std::chrono::microseconds> m_lastRun;  // unset: the next request runs at once
};

} // namespace velto
