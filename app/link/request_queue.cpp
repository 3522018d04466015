/*
 * Keeps turns in a deque: a Turn joins at the back when constructed, wait() suspends until it is
 * in front, and its destructor takes it out and wakes the next.
 */
#include "app/link/request_queue.h"

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace velto {
namespace {

// Told when its turn reaches the front of the queue.
class TurnSignal : public QObject {
    Q_OBJECT
signals:
    void granted();
};

} // namespace

RequestQueue::Turn::Turn(RequestQueue& queue)
    : m_queue(queue)
    , m_signal(std::make_unique<TurnSignal>())
{
    m_queue.m_turns.push_back(m_signal.get());
    if (m_queue.m_turns.size() == 1)
        emit m_queue.becameBusy();
}

RequestQueue::Turn::~Turn()
{
    m_queue.release(m_signal.get());
}

QCoro::Task<> RequestQueue::Turn::wait()
{
    // A turn already in front gets no further granted(), so awaiting the signal would never
    // finish.
    if (m_queue.m_turns.front() != m_signal.get())
        co_await qCoro(static_cast<TurnSignal*>(m_signal.get()), &TurnSignal::granted);
}

RequestQueue::RequestQueue(QObject* parent)
    : QObject(parent)
{
}

RequestQueue::~RequestQueue() = default;

RequestQueue& RequestQueue::instance()
{
    static RequestQueue* queue = new RequestQueue;
    return *queue;
}

void RequestQueue::release(QObject* turn)
{
    const auto it = std::find(m_turns.begin(), m_turns.end(), turn);
    if (it == m_turns.end())
        return;
    // Only the front turn leaving grants the next. With A, B and C queued, B leaving signals
    // nobody; A leaving then grants C.
    const bool wasRunning = it == m_turns.begin();
    m_turns.erase(it);
    if (m_turns.empty()) {
        emit becameIdle();
        return;
    }
    if (wasRunning)
        emit static_cast<TurnSignal*>(m_turns.front())->granted();
}

} // namespace velto

#include "request_queue.moc"
