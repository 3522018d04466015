#pragma once

// A clock for the link that only moves when the test says so. Timers fire
// inside advance(), each at its own due time and in due order, so a test can
// run twelve seconds of handshake and watchdog in a few milliseconds.
#include "app/link/network_clock.h"

#include <chrono>
#include <memory>
#include <optional>

namespace velto::test {

class FakeClock final : public NetworkClock {
public:
    FakeClock();
    ~FakeClock() override;

    std::chrono::microseconds now() const override;
    std::unique_ptr<NetworkTimer> createTimer(std::function<void()> onTimeout) override;

    // Moves time forward by `step`, firing every timer that falls due on the
    // way (a zero-delay timer started now fires too).
    void advance(std::chrono::microseconds step);
    // Timers currently running.
    int activeTimers() const;
    // When the next running timer falls due; nothing when none runs.
    std::optional<std::chrono::microseconds> nextDue() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace velto::test
