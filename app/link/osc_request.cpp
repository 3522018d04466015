#include "app/link/osc_request.h"

#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_listener.h"
#include "app/link/osc_registry.h"
#include "app/link/receive_pass.h"

#include <QScopeGuard>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>

namespace velto {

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
    std::optional<OscArgs>& reply() { return m_reply; }

    // Only the first fitting message counts; later ones until the wait
    // ends are swallowed rather than left for the next request.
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

ReplySeries::ReplySeries(QPointer<Network> network, const QString& address, std::chrono::milliseconds timeout,
                         int tries)
    : m_network(std::move(network))
    , m_key(OscRegistry::normalize(address))
    , m_timeout(timeout)
    , m_tries(std::max(tries, 1))
{
    OscRegistry::instance().registerAddress(m_key);
    // Without a link there is nothing to wait for.
    if (!m_network)
        return;
    ReplySeries* const series = this;
    m_listener = OscListener([series](const OscArgs& reply) {
        if (series->m_waiting)
            series->m_waiting->offer(reply);
    });
    OscRegistry::instance().registerListener(m_key, m_listener);
    m_clock = m_network->clock();
    m_timer = m_clock->createTimer([series] {
        if (series->m_waiting)
            series->m_waiting->expire();
    });
}

ReplySeries::~ReplySeries()
{
    if (!m_timer)
        return;
    m_timer.reset();
    OscRegistry::instance().unregisterListener(m_key, m_listener);
}

RequestResult<OscArgs> ReplySeries::noReply() const
{
    return {RequestError::timeout, QStringLiteral("no reply to ") + m_key};
}

QCoro::Task<RequestResult<OscArgs>> ReplySeries::ask(OscArgs asked, OscReplyFilter fits)
{
    // Held by a local, so that it is gone once the answer is given: the
    // caller goes on before this frame is freed, and may change its own
    // copy of the list in place for the next ask.
    const OscArgs args = std::move(asked);
    if (!m_timer) {
        for (int attempt = 0; attempt < m_tries; ++attempt)
            (void)sendRequest(m_network, m_key, args, true);
        co_return noReply();
    }
    // The wait lives in this frame, and the series reaches it only while
    // it runs, however it ends.
    ReplyWaiter waiter(std::move(fits));
    m_waiting = &waiter;
    const auto withdrawn = qScopeGuard([this] {
        m_waiting = nullptr;
        m_timer->stop();
    });
    for (int attempt = 0; attempt < m_tries && !waiter.reply(); ++attempt) {
        // A link gone while a try waited refuses the rest, as without one.
        if (!m_network) {
            (void)sendRequest(m_network, m_key, args, true);
            continue;
        }
        waiter.retry();
        m_timer->start(m_timeout, false);
        RequestResult<void> sent = sendRequest(m_network, m_key, args, true);
        if (!sent && sent.reason() == RequestError::notBuildable)
            co_return sent.failure();
        co_await waiter.settled();
    }
    if (!waiter.reply())
        co_return noReply();
    co_return std::move(*waiter.reply());
}

QCoro::Task<RequestResult<OscArgs>> requestReply(QPointer<Network> network, QString address, OscArgs args,
                                                 std::chrono::milliseconds timeout, OscReplyFilter fits, int tries)
{
    ReplySeries series(std::move(network), address, timeout, tries);
    co_return co_await series.ask(std::move(args), std::move(fits));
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
