/*
 * Runs timers against a time value that moves only by hand. The clock and its timers share one
 * State, and each timer enters itself in the list there when built and leaves it when destroyed.
 * advance() picks the earliest running timer due by its target, sets the time to that due moment
 * and fires it, then looks again until none is left.
 */
#include "tests/support/fake_clock.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace velto::test {

namespace {
class FakeTimer;
}

struct FakeClock::State {
    // Far from zero, so no code can mistake the start for "never".
    std::chrono::microseconds now{1'000'000'000};
    quint64 nextSequence = 0;
    // Not owned: whoever called createTimer() owns the timer.
    std::vector<FakeTimer*> timers;
};

namespace {

class FakeTimer final : public NetworkTimer {
public:
    FakeTimer(std::shared_ptr<FakeClock::State> state, std::function<void()> onTimeout)
        : m_state(std::move(state))
        , m_onTimeout(std::move(onTimeout))
    {
        m_state->timers.push_back(this);
    }
    ~FakeTimer() override { std::erase(m_state->timers, this); }

    void start(std::chrono::microseconds interval, bool periodic) override
    {
        m_interval = std::max(interval, std::chrono::microseconds(0));
        // A zero interval fires once even when periodic is asked for; repeating it would keep
        // advance() looping at one moment.
        m_periodic = periodic && m_interval.count() > 0;
        m_due = m_state->now + m_interval;
        m_sequence = m_state->nextSequence++;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    std::chrono::microseconds due() const { return m_due; }
    quint64 sequence() const { return m_sequence; }

    // Reschedules or stops, then runs the callback from a copy: the callback
    // may destroy this timer.
    void fire()
    {
        if (m_periodic) {
            m_due += m_interval;
            // A fresh number puts this timer behind others already due at the same moment.
            m_sequence = m_state->nextSequence++;
        } else {
            // Cleared before the callback, so a callback that calls start() again leaves the timer
            // running.
            m_active = false;
        }
        const std::function<void()> callback = m_onTimeout;
        callback();
    }

private:
    // Shared, so a timer that outlives the clock can still leave the list.
    std::shared_ptr<FakeClock::State> m_state;
    std::function<void()> m_onTimeout;
    std::chrono::microseconds m_interval{0};
    std::chrono::microseconds m_due{0};
    quint64 m_sequence = 0;
    bool m_periodic = false;
    bool m_active = false;
};

} // namespace

FakeClock::FakeClock()
    : m_state(std::make_shared<State>())
{
}

FakeClock::~FakeClock() = default;

std::chrono::microseconds FakeClock::now() const
{
    return m_state->now;
}

std::unique_ptr<NetworkTimer> FakeClock::createTimer(std::function<void()> onTimeout)
{
    return std::make_unique<FakeTimer>(m_state, std::move(onTimeout));
}

void FakeClock::advance(std::chrono::microseconds step)
{
    const auto target = m_state->now + std::max(step, std::chrono::microseconds(0));
    for (;;) {
        FakeTimer* next = nullptr;
        // Searched afresh after each firing, since a callback may start, stop or destroy timers.
        // With periodic timers of 100 and 250 us started now, a step of 300 fires at 100, 200, 250
        // and 300.
        for (FakeTimer* t : m_state->timers) {
            if (!t->isActive() || t->due() > target)
                continue;
            // On equal due times the one scheduled first wins.
            if (!next || t->due() < next->due() || (t->due() == next->due() && t->sequence() < next->sequence()))
                next = t;
        }
        if (!next)
            break;
        m_state->now = std::max(m_state->now, next->due());
        next->fire();
    }
    m_state->now = target;
}

int FakeClock::activeTimers() const
{
    return static_cast<int>(std::count_if(
        m_state->timers.begin(), m_state->timers.end(), [](const FakeTimer* t) { return t->isActive(); }));
}

std::optional<std::chrono::microseconds> FakeClock::nextDue() const
{
    std::optional<std::chrono::microseconds> next;
    for (const FakeTimer* t : m_state->timers) {
        if (t->isActive() && (!next || t->due() < *next))
            next = t->due();
    }
    return next;
}

} // namespace velto::test
