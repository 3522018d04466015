#pragma once

// Runs request/reply jobs one at a time. The device answers a request on the
// request's own address, so two waits on one address at once would take each
// other's replies; jobs that share addresses go through one queue and each
// waits its turn behind the one that runs.
#include <QCoro/QCoroTask>
#include <QObject>

#include <deque>
#include <memory>
#include <utility>

namespace velto {

class RequestQueue : public QObject {
    Q_OBJECT
public:
    // A place in the queue for as long as it lives; however the job that
    // holds it ends (a result, a failure, a dropped task), leaving it lets
    // the next job run.
    class Turn {
    public:
        explicit Turn(RequestQueue& queue);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        // Completes once every earlier turn has left.
        QCoro::Task<> wait();

    private:
        RequestQueue& m_queue;
        std::unique_ptr<QObject> m_signal;
    };

    explicit RequestQueue(QObject* parent = nullptr);
    ~RequestQueue() override;

    // The program's one queue for the device's request/reply families; it
    // lives until the process ends.
    static RequestQueue& instance();

    // Waits for its turn, then runs `job` (a callable giving a
    // QCoro::Task<T>) and gives its result; a failure reaches the caller.
    // The job is copied into the coroutine, so it may be a temporary.
    template <class Job>
    auto run(Job job) -> decltype(job())
    {
        Turn turn(*this);
        co_await turn.wait();
        co_return co_await job();
    }

    // Jobs running or waiting for their turn.
    int pending() const { return int(m_turns.size()); }
    bool isIdle() const { return m_turns.empty(); }

signals:
    // A job joined the queue while none was pending.
    void becameBusy();
    // The last pending job finished.
    void becameIdle();

private:
    void release(QObject* turn);

    // The turn at the front runs; the others wait in order.
    std::deque<QObject*> m_turns;
};

} // namespace velto
