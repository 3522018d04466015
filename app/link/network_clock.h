#pragma once

// Time and timers for the device link. The link reads time and starts timers
// only through this, so tests can drive the handshake and the watchdog
// without waiting for them.
#include <chrono>
#include <functional>
#include <memory>

namespace velto {

class NetworkTimer {
public:
    virtual ~NetworkTimer() = default;
    // (Re)starts the timer: a periodic one fires every `interval`, a one-shot
    // once. Starting an active timer restarts it from now.
    virtual void start(std::chrono::microseconds interval, bool periodic) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class NetworkClock {
public:
    virtual ~NetworkClock() = default;
    // Monotonic time in microseconds; only differences mean anything.
    virtual std::chrono::microseconds now() const = 0;
    // A stopped timer that calls `onTimeout` on the event loop when it fires.
    virtual std::unique_ptr<NetworkTimer> createTimer(std::function<void()> onTimeout) = 0;
};

// The event loop's clock and precise Qt timers.
std::shared_ptr<NetworkClock> systemNetworkClock();

} // namespace velto
