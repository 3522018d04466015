#pragma once

// A link on a fake clock to a simulator that carries the flash family, for
// the flash client's and the stores' tests: requests and replies travel
// over real UDP on loopback while the test moves the time-outs on.
#include "app/link/network.h"
#include "app/link/request_result.h"
#include "app/storage/nor_client.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_watch.h"
#include "tests/support/sim_flash.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velto::test {

// How a task ended: its value, the request failure it gave, or an
// exception it raised.
template <class T>
struct TaskOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    // A request failure's printed form; empty for success or an exception.
    QString failure;
    std::optional<RequestError> reason;
    bool timedOut = false;

    bool succeeded() const { return done && !error && !reason; }
};

struct Nothing {};

template <class T>
struct OutcomeOf {
    using Value = T;
};
template <class T>
struct OutcomeOf<RequestResult<T>> {
    using Value = T;
};
template <>
struct OutcomeOf<RequestResult<void>> {
    using Value = Nothing;
};

template <class T, class V>
void takeInto(T result, TaskOutcome<V>& out)
{
    out.value = std::move(result);
}
template <class T, class V>
void takeInto(RequestResult<T> result, TaskOutcome<V>& out)
{
    if (!result.ok()) {
        out.failure = printedFailure(result.failure());
        out.reason = result.reason();
        out.timedOut = result.reason() == RequestError::timeout;
        return;
    }
    if constexpr (std::is_void_v<T>)
        out.value = Nothing{};
    else
        out.value = result.takeValue();
}

template <class T>
QCoro::Task<> captureInto(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<typename OutcomeOf<T>::Value>> out)
{
    try {
        takeInto(co_await std::move(task), *out);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

inline QCoro::Task<Nothing> asValue(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return Nothing{};
}

class FlashLink {
public:
    FlashLink();
    ~FlashLink();

    // Starts the simulator and connects; false when either failed.
    bool connect();

    // Starts `task` and gives a view of how it ends.
    // A task giving a RequestResult is seen through it: its value, or its
    // failure printed as the user sees it.
    template <class T>
    std::shared_ptr<TaskOutcome<typename OutcomeOf<T>::Value>> start(QCoro::Task<T> task)
    {
        auto out = std::make_shared<TaskOutcome<typename OutcomeOf<T>::Value>>();
        m_running.push_back(captureInto(std::move(task), out));
        return out;
    }
    std::shared_ptr<TaskOutcome<Nothing>> start(QCoro::Task<> task) { return start(asValue(std::move(task))); }

    // Runs the loop until `done`, moving fake time on to the next timer
    // whenever the device heard nothing new for a moment. False after
    // `limit` of fake time.
    bool drive(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::minutes(30));
    template <class T>
    bool finish(const std::shared_ptr<TaskOutcome<T>>& outcome)
    {
        return drive([outcome] { return outcome->done; });
    }
    // Lets `total` of fake time pass in steps of 250 ms, the loop running
    // after each step.
    void advance(std::chrono::milliseconds total);
    // A few turns of the loop, and until the datagrams in flight are read.
    void pump();
    // Waits in real time until the device has received `count` messages on
    // `address`.
    bool waitForRequests(const QString& address, int count);

    // Fake time since `mark`, in ms.
    qint64 msSince(std::chrono::microseconds mark) const { return (clock->now() - mark).count() / 1000; }
    // Listeners held on `address` right now.
    static int listenersOn(const QString& address);

    NorClient nor() { return NorClient(&network); }

    std::shared_ptr<FakeClock> clock;
    sim::DeviceSim sim;
    sim::SimFlash* flash = nullptr;
    // Before the link, which makes its socket through it.
    LoopbackWatch watch;
    Network network;

private:
    std::vector<QCoro::Task<>> m_running;
};

} // namespace velto::test
