#pragma once

// The one way above the link to ask the device something. The device answers
// a request on the request's own address and nothing else marks a reply, so
// an ask that waits for its answer takes the program's one queue turn
// (RequestQueue) first: two waits on one address never take each other's
// replies. A query whose answer goes to the address's listeners instead
// waits for nothing and goes through the send queue.
#include "app/formats/osc_types.h"
#include "app/link/osc_request.h"
#include "app/link/request_queue.h"
#include "app/link/request_result.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace velto {

class Network;
class ReplySeries;

// For a reply that names what it answers in its first argument: only the one
// naming `index` fits.
OscReplyFilter replyNaming(qint64 index);

// One request and what its reply must be.
struct DeviceAsk {
    QString address;
    OscArgs args;
    // How long each try waits for its reply, on the link's clock.
    std::chrono::milliseconds timeout{3000};
    // Sends before giving up; each try waits its own time-out.
    int tries = 1;
    // For a reply that names what it answers in its first argument: only the
    // one naming this counts, so a late reply to the ask before is ignored.
    std::optional<qint64> index;
};

class DeviceRequests {
public:
    // With no link, every ask runs out and every send is refused.
    explicit DeviceRequests(QPointer<Network> network) : m_network(std::move(network)) {}

    // Waits for the queue's turn (unless this one holds it), sends the ask
    // past the send queue and gives its first fitting reply; a time-out "no
    // reply to <address>" once every try has run out, or not buildable at
    // once for a message that cannot be built.
    [[nodiscard]] QCoro::Task<RequestResult<OscArgs>> ask(DeviceAsk ask) const;

    // For an exchange that holds the queue's turn and asks on one address
    // many times in a row: each ask of the series as ask() sends it, with
    // `tries` of at least one.
    [[nodiscard]] std::unique_ptr<ReplySeries> series(const QString& address, std::chrono::milliseconds timeout,
                                                      int tries) const;

    // Sends a query through the send queue; its answer, if any, reaches the
    // address's listeners. Refused when the link did not take it.
    [[nodiscard]] RequestResult<void> query(const QString& address, const OscArgs& args = {}) const;
    // Sends at once, past the send queue, for an exchange that holds the
    // queue's turn and hears its answers itself. Refused when the link did
    // not take it.
    [[nodiscard]] RequestResult<void> sendNow(const QString& address, const OscArgs& args) const;

    // Runs `job(requests)` once every earlier turn is done, holding the
    // queue until the job ends; the requests it gets ask straight away. A
    // job that already holds the turn simply runs.
    template <class Job>
    auto exclusive(Job job) const -> decltype(job(std::declval<DeviceRequests&>()))
    {
        return m_holdsTurn ? runHeld(*this, std::move(job)) : runQueued(m_network, std::move(job));
    }

    Network* network() const { return m_network.data(); }

private:
    DeviceRequests(QPointer<Network> network, bool holdsTurn) : m_network(std::move(network)), m_holdsTurn(holdsTurn) {}

    template <class Job>
    static auto runHeld(DeviceRequests held, Job job) -> decltype(job(std::declval<DeviceRequests&>()))
    {
        co_return co_await job(held);
    }
    template <class Job>
    static auto runQueued(QPointer<Network> network, Job job) -> decltype(job(std::declval<DeviceRequests&>()))
    {
        RequestQueue::Turn turn(RequestQueue::instance());
        co_await turn.wait();
        DeviceRequests held(std::move(network), true);
        co_return co_await job(held);
    }

    QPointer<Network> m_network;
    bool m_holdsTurn = false;
};

} // namespace velto
