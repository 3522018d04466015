#include "app/controls/card/preset_request_queue.h"

#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/osc_listener.h"
#include "app/link/osc_registry.h"

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace velto {
namespace {

// Told when its request reaches the front of the queue.
class TurnSignal : public QObject {
    Q_OBJECT
signals:
    void granted();
};

// Holds the first reply on an address and says when it came.
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    std::optional<OscArgs> reply;
signals:
    void replied();
};

// Removes the reply listener however the wait ends, an error included.
class ListenerRemoval {
public:
    ListenerRemoval(QString address, OscListener listener)
        : m_address(std::move(address))
        , m_listener(std::move(listener))
    {
    }
    ~ListenerRemoval() { OscRegistry::instance().unregisterListener(m_address, m_listener); }
    ListenerRemoval(const ListenerRemoval&) = delete;
    ListenerRemoval& operator=(const ListenerRemoval&) = delete;

private:
    QString m_address;
    OscListener m_listener;
};

void reportNoLink()
{
    debugPrint(QStringLiteral("Not connected"));
}

} // namespace

// A place in the queue for as long as it lives; leaving it, however the
// request ends, lets the next one run.
class PresetRequestQueue::Turn {
public:
    explicit Turn(PresetRequestQueue& queue)
        : m_queue(queue)
        , m_signal(std::make_unique<TurnSignal>())
    {
        m_queue.m_turns.push_back(m_signal.get());
    }
    ~Turn() { m_queue.release(m_signal.get()); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    QCoro::Task<> wait()
    {
        if (m_queue.m_turns.front() != m_signal.get())
            co_await qCoro(m_signal.get(), &TurnSignal::granted);
    }

private:
    PresetRequestQueue& m_queue;
    std::unique_ptr<TurnSignal> m_signal;
};

PresetRequestQueue& PresetRequestQueue::instance()
{
    static PresetRequestQueue* queue = new PresetRequestQueue;
    return *queue;
}

void PresetRequestQueue::release(QObject* turn)
{
    const auto it = std::find(m_turns.begin(), m_turns.end(), turn);
    if (it == m_turns.end())
        return;
    const bool wasRunning = it == m_turns.begin();
    m_turns.erase(it);
    if (m_turns.empty()) {
        emit becameIdle();
        return;
    }
    if (wasRunning)
        emit static_cast<TurnSignal*>(m_turns.front())->granted();
}

QCoro::Task<std::optional<OscArgs>> PresetRequestQueue::call(QPointer<Network> network, QString address,
                                                             OscArgs args, std::chrono::milliseconds timeout)
{
    Turn turn(*this);
    co_await turn.wait();

    const QString key = OscRegistry::normalize(address);
    auto waiter = std::make_unique<ReplyWaiter>();
    QPointer<ReplyWaiter> target = waiter.get();
    // Only the first message counts; later ones until the listener goes
    // are swallowed rather than taken by the next request.
    const OscListener listener([target](const OscArgs& reply) {
        if (target && !target->reply) {
            target->reply = reply;
            emit target->replied();
        }
    });
    auto& registry = OscRegistry::instance();
    registry.registerAddress(key);
    registry.registerListener(key, listener);
    const ListenerRemoval removal(key, listener);

    if (network)
        network->sendOscMessage(key, args, true);
    else
        reportNoLink();

    if (!waiter->reply)
        co_await qCoro(waiter.get(), &ReplyWaiter::replied, m_testTimeout.value_or(timeout));
    co_return waiter->reply;
}

QCoro::Task<bool> PresetRequestQueue::post(QPointer<Network> network, QString address, OscArgs args)
{
    Turn turn(*this);
    co_await turn.wait();
    if (!network) {
        reportNoLink();
        co_return false;
    }
    co_return network->sendOscMessage(address, args, false);
}

} // namespace velto

#include "preset_request_queue.moc"
