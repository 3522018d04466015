#pragma once

// Every request of the "/assets/presets/..." family goes through this one
// queue, one at a time. The device answers a request on the request's own
// address, so two waits on one address at once would take each other's
// replies; running them in turn matches each reply to its request.
#include "app/link/osc_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <deque>
#include <optional>

namespace velto {

class Network;

class PresetRequestQueue : public QObject {
    Q_OBJECT
public:
    // How long a card waits for one reply.
    static constexpr std::chrono::milliseconds kCardTimeout{30000};

    // The program's one queue; it lives until the process ends.
    static PresetRequestQueue& instance();

    // Waits for its turn, sends `args` on `address` at once (past the send
    // queue) and gives the first reply on that address, or nothing after
    // `timeout`. A refused send is not looked at: the wait then simply runs
    // out. No retry. An error building the message reaches the caller.
    QCoro::Task<std::optional<OscArgs>> call(QPointer<Network> network, QString address, OscArgs args,
                                             std::chrono::milliseconds timeout = kCardTimeout);
    // Waits for its turn, then puts the message into the link's send queue
    // without waiting for any reply. Gives whether the link accepted it.
    QCoro::Task<bool> post(QPointer<Network> network, QString address, OscArgs args);

    // Requests running or waiting for their turn.
    int pending() const { return int(m_turns.size()); }
    bool isIdle() const { return m_turns.empty(); }

    // Tests only: every wait for a reply takes this long instead.
    void setTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout) { m_testTimeout = timeout; }

signals:
    // The last pending request finished.
    void becameIdle();

private:
    class Turn;
    friend class Turn;

    PresetRequestQueue() = default;
    void release(QObject* turn);

    // The request at the front runs; the others wait in order.
    std::deque<QObject*> m_turns;
    std::optional<std::chrono::milliseconds> m_testTimeout;
};

} // namespace velto
