#include "app/link/osc_request.h"

#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_listener.h"
#include "app/link/osc_registry.h"
#include "app/link/receive_pass.h"

#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>

namespace velto {
namespace {

// The wait's outcome, the first fitting reply or the end of its time, and
// the awaitable the request waits on. The request goes on once no dispatch
// is running (DeferredResume), so every listener of the reply has had it
// and a second copy in the same batch still finds this settled.
class ReplyWaiter {
public:
    explicit ReplyWaiter(OscReplyFilter fits) : m_fits(std::move(fits)) {}
    ReplyWaiter(const ReplyWaiter&) = delete;
    ReplyWaiter& operator=(const ReplyWaiter&) = delete;

    bool isSettled() const { return m_reply.has_value() || m_expired; }
    // Waits again, for another try, after the last one ran out.
    void retry() { m_expired = false; }
    const std::optional<OscArgs>& reply() const { return m_reply; }

    // Only the first fitting message counts; later ones until the listener
    // goes are swallowed rather than left for the next request.
    void offer(const OscArgs& args)
    {
        if (isSettled() || (m_fits && !m_fits(args)))
            return;
        m_reply = args;
        wake();
    }
    void expire()
    {
        if (isSettled())
            return;
        m_expired = true;
        wake();
    }

    // Awaited, completes once the wait is settled.
    struct Settled {
        ReplyWaiter& waiter;
        bool await_ready() const noexcept { return waiter.isSettled(); }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { waiter.m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    Settled settled() { return Settled{*this}; }

private:
    void wake()
    {
        if (m_waiting)
            m_resume.schedule(std::exchange(m_waiting, {}));
    }

    OscReplyFilter m_fits;
    std::optional<OscArgs> m_reply;
    bool m_expired = false;
    std::coroutine_handle<> m_waiting;
    DeferredResume m_resume;
};

// Takes the wait's listener off the address however the wait ends.
class ListenerRemoval {
public:
    ListenerRemoval(QString address, OscListener listener)
        : m_address(std::move(address))
        , m_listener(std::move(listener))
    {
        OscRegistry::instance().registerListener(m_address, m_listener);
    }
    ~ListenerRemoval() { OscRegistry::instance().unregisterListener(m_address, m_listener); }
    ListenerRemoval(const ListenerRemoval&) = delete;
    ListenerRemoval& operator=(const ListenerRemoval&) = delete;

private:
    QString m_address;
    OscListener m_listener;
};

} // namespace

QCoro::Task<RequestResult<OscArgs>> requestReply(QPointer<Network> network, QString address, OscArgs args,
                                                 std::chrono::milliseconds timeout, OscReplyFilter fits, int tries)
{
    const QString key = OscRegistry::normalize(address);
    OscRegistry::instance().registerAddress(key);
    const auto noReply = [&key] {
        return RequestResult<OscArgs>(RequestError::timeout, QStringLiteral("no reply to ") + key);
    };
    // Without a link there is nothing to wait for.
    if (!network) {
        for (int attempt = 0; attempt < std::max(tries, 1); ++attempt)
            (void)sendRequest(network, key, args, true);
        co_return noReply();
    }
    const std::shared_ptr<NetworkClock> clock = network->clock();

    // Declared first, so it goes last: the listener and the timer that
    // reach it are gone by then.
    ReplyWaiter waiter(std::move(fits));
    ReplyWaiter* const target = &waiter;
    const ListenerRemoval removal(key, OscListener([target](const OscArgs& reply) { target->offer(reply); }));
    const std::unique_ptr<NetworkTimer> timer = clock->createTimer([target] { target->expire(); });
    // One listener and one timer for every try: the flash asks thousands
    // of times in a row, and each asks afresh only once the last ran out.
    for (int attempt = 0; attempt < std::max(tries, 1) && !waiter.reply(); ++attempt) {
        // A link gone while a try waited refuses the rest, as without one.
        if (!network) {
            (void)sendRequest(network, key, args, true);
            continue;
        }
        waiter.retry();
        timer->start(timeout, false);
        RequestResult<void> sent = sendRequest(network, key, args, true);
        if (!sent && sent.reason() == RequestError::notBuildable)
            co_return sent.failure();
        co_await waiter.settled();
    }
    if (!waiter.reply())
        co_return noReply();
    co_return *waiter.reply();
}

RequestResult<void> sendRequest(Network* network, const QString& address, const OscArgs& args, bool immediate)
{
    if (!network) {
        debugPrint(QStringLiteral("Not connected"));
        return {RequestError::refused, QStringLiteral("Not connected")};
    }
    return network->sendOscMessage(address, args, immediate);
}

} // namespace velto
