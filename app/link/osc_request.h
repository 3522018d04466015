#pragma once

// Requests to the device outside the widget bindings. The device answers a
// request on the request's own address and nothing else marks a reply, so
// callers whose requests share addresses run them as jobs on RequestQueue.
#include "app/formats/osc_types.h"
#include "app/link/osc_listener.h"
#include "app/link/request_result.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velto {

class Network;

// Whether a message on the request's address is the awaited reply.
using OscReplyFilter = std::function<bool(const OscArgs& reply)>;

// Sends `args` on `address` at once (past the send queue) and gives the
// first fitting reply on that address, for each of `tries` sends waiting
// `timeout` on the link's clock; after the last, a time-out "no reply to
// <address>". A refused send is not looked at: the wait then simply runs
// out; without a link it says "Not connected" (once a try) and times out at
// once, as there is no clock to wait on and no one to answer. A message
// that cannot be built fails at once as not buildable. The reply listener
// is gone however the wait ends. The caller goes on once the batch of
// datagrams that brought the reply is handled (receive_pass.h).
[[nodiscard]] QCoro::Task<RequestResult<OscArgs>> requestReply(QPointer<Network> network, QString address,
                                                               OscArgs args, std::chrono::milliseconds timeout,
                                                               OscReplyFilter fits = {}, int tries = 1);

class NetworkClock;
class NetworkTimer;
class ReplyWaiter;

// Requests on one address, one at a time, each of them sent and waited for
// exactly as requestReply() does; one listener and one timer serve them all,
// for as long as the series lives: a transfer asks thousands of times in a
// row. A reply that comes after its own request's wait ended is offered to
// the wait that runs then, which its filter must refuse.
class ReplySeries {
public:
    ReplySeries(QPointer<Network> network, const QString& address, std::chrono::milliseconds timeout, int tries = 1);
    ~ReplySeries();
    ReplySeries(const ReplySeries&) = delete;
    ReplySeries& operator=(const ReplySeries&) = delete;

    // The first fitting reply to `args`, as requestReply() gives it. One ask
    // at a time.
    [[nodiscard]] QCoro::Task<RequestResult<OscArgs>> ask(OscArgs args, OscReplyFilter fits = {});

private:
    RequestResult<OscArgs> noReply() const;

    QPointer<Network> m_network;
    QString m_key;
    std::chrono::milliseconds m_timeout;
    int m_tries;
    // The running ask's wait; none between asks.
    ReplyWaiter* m_waiting = nullptr;
    // Registered while there is a link to hear.
    OscListener m_listener;
    // The timer's clock lives as long as the timer.
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_timer;
};

// Sends a request whose answer, if any, comes to the address's listeners:
// at once, or through the send queue when `immediate` is false. Refused
// when the link did not take it; without a link it says "Not connected".
[[nodiscard]] RequestResult<void> sendRequest(Network* network, const QString& address, const OscArgs& args = {},
                                              bool immediate = true);

} // namespace velto
