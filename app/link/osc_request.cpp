#include "app/link/osc_request.h"

#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_listener.h"
#include "app/link/osc_registry.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <memory>

namespace velto {
namespace {

// The wait's outcome: the first fitting reply, or the end of its time.
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    explicit ReplyWaiter(OscReplyFilter fits) : m_fits(std::move(fits)) {}

    bool isSettled() const { return m_reply.has_value() || m_expired; }
    const std::optional<OscArgs>& reply() const { return m_reply; }

    // Only the first fitting message counts; later ones until the listener
    // goes are swallowed rather than left for the next request.
    void offer(const OscArgs& args)
    {
        if (isSettled() || (m_fits && !m_fits(args)))
            return;
        m_reply = args;
        emit settled();
    }
    void expire()
    {
        if (isSettled())
            return;
        m_expired = true;
        emit settled();
    }

signals:
    void settled();

private:
    OscReplyFilter m_fits;
    std::optional<OscArgs> m_reply;
    bool m_expired = false;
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

QCoro::Task<std::optional<OscArgs>> requestReply(QPointer<Network> network, QString address, OscArgs args,
                                                 std::chrono::milliseconds timeout, OscReplyFilter fits)
{
    const QString key = OscRegistry::normalize(address);
    OscRegistry::instance().registerAddress(key);
    const std::shared_ptr<NetworkClock> clock = network ? network->clock() : systemNetworkClock();

    const auto waiter = std::make_unique<ReplyWaiter>(std::move(fits));
    const QPointer<ReplyWaiter> target = waiter.get();
    const ListenerRemoval removal(key, OscListener([target](const OscArgs& reply) {
        if (target)
            target->offer(reply);
    }));
    const std::unique_ptr<NetworkTimer> timer = clock->createTimer([target] {
        if (target)
            target->expire();
    });
    timer->start(timeout, false);
    (void)sendRequest(network, key, args, true);
    if (!waiter->isSettled())
        co_await qCoro(waiter.get(), &ReplyWaiter::settled);
    co_return waiter->reply();
}

bool sendRequest(Network* network, const QString& address, const OscArgs& args, bool immediate)
{
    if (!network) {
        debugPrint(QStringLiteral("Not connected"));
        return false;
    }
    return network->sendOscMessage(address, args, immediate);
}

} // namespace velto

#include "osc_request.moc"
