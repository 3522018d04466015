#include "app/link/connect_attempts.h"

#include "app/link/endpoint.h"
#include "app/link/network_common.h"

#include <QTimer>

#include <coroutine>
#include <vector>

namespace velto {

using namespace std::chrono_literals;
using namespace network_detail;

namespace {

constexpr auto kLookupTimeout = 2s;
constexpr auto kReconnectInterval = 1s;

} // namespace

// One connect call, from its start until it is bound, fails or is overtaken.
struct ConnectAttempts::Attempt {
    quint64 generation = 0;
    QString host;
    quint16 port = 0;
    bool userInitiated = true;
    QAbstractSocket::NetworkLayerProtocol family = QAbstractSocket::IPv4Protocol;
    int lookupId = -1;
    std::unique_ptr<NetworkTimer> lookupTimeout;
    std::optional<ConnectResult> result;
    std::vector<std::coroutine_handle<>> waiters;
};

// Suspends a connect() until its attempt has a result.
struct ConnectAttempts::Done {
    AttemptHandle attempt;
    bool await_ready() const noexcept { return attempt->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { attempt->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

ConnectAttempts::ConnectAttempts(LinkPeer& peer, NetworkClock& clock, std::shared_ptr<HostResolver> resolver,
    DatagramSocketFactory socketFactory, ConnectSteps steps)
    : m_peer(peer)
    , m_clock(clock)
    , m_resolver(std::move(resolver))
    , m_socketFactory(std::move(socketFactory))
    , m_steps(std::move(steps))
    , m_reconnect(clock.createTimer([this] { onReconnectTick(); }))
{
}

ConnectAttempts::~ConnectAttempts()
{
    // Lookups still running must not call back into a link that is gone.
    // Their connect() calls never complete; nothing waits on them at exit.
    for (const AttemptHandle& attempt : std::as_const(m_attempts)) {
        if (attempt->lookupId >= 0)
            m_resolver->abort(attempt->lookupId);
        attempt->lookupTimeout.reset();
    }
}

QCoro::Task<ConnectResult> ConnectAttempts::connect(const QString& host, int port, bool userInitiated)
{
    // Everything before the first wait runs now, so current() names this
    // attempt as soon as connect() returns.
    const AttemptHandle attempt = begin(host, port, userInitiated);
    if (!attempt->result) {
        // A named awaiter: g++ 12 destroys a braced temporary in a co_await
        // twice, which would release the attempt once too often.
        Done done{attempt};
        co_await done;
    }
    co_return *attempt->result;
}

void ConnectAttempts::supersede()
{
    ++m_generation;
    m_inProgress = false;
}

void ConnectAttempts::scheduleReconnect()
{
    if (!m_autoReconnect || m_lastHost.isEmpty() || !m_lastPort)
        return;
    m_reconnect->start(kReconnectInterval, true);
}

void ConnectAttempts::stopReconnect()
{
    m_reconnect->stop();
}

void ConnectAttempts::onReconnectTick()
{
    if (m_peer.socket || m_inProgress || m_lastHost.isEmpty() || !m_lastPort)
        return;
    m_syncPending = true;
    // Its result does not matter: the next tick tries again.
    auto ignored = connect(m_lastHost, *m_lastPort, false);
}

ConnectAttempts::AttemptHandle ConnectAttempts::begin(const QString& host, int port, bool userInitiated)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->userInitiated = userInitiated;

    const QString normalized = withoutTrailingDots(host.trimmed());
    if (normalized.isEmpty()) {
        attempt->result = ConnectResult{0, ConnectOutcome::failed, QStringLiteral("Host is empty")};
        return attempt;
    }
    // A port outside 1..65535 would be cut to 16 bits and reach another port.
    if (port < 1 || port > 65535) {
        attempt->result = ConnectResult{0, ConnectOutcome::failed, QStringLiteral("Invalid port: %1").arg(port)};
        return attempt;
    }

    attempt->generation = ++m_generation;
    attempt->host = normalized;
    attempt->port = static_cast<quint16>(port);
    m_attempts.append(attempt);
    m_inProgress = true;
    m_lastHost = normalized;
    m_lastPort = port;

    if (userInitiated)
        m_reconnect->stop();
    m_steps.started(attempt->generation, userInitiated);
    // A listener may have started another connect or disconnected.
    if (attempt->generation != m_generation) {
        finish(attempt->generation, ConnectOutcome::superseded, {});
        return attempt;
    }

    m_steps.dropOld();

    QHostAddress literal;
    if (literal.setAddress(normalized)) {
        bind(attempt->generation, literal);
        return attempt;
    }
    attempt->family = QAbstractSocket::IPv4Protocol;
    resolveNext(attempt->generation);
    return attempt;
}

ConnectAttempts::AttemptHandle ConnectAttempts::find(quint64 generation) const
{
    for (const AttemptHandle& attempt : m_attempts)
        if (attempt->generation == generation)
            return attempt;
    return nullptr;
}

void ConnectAttempts::resolveNext(quint64 generation)
{
    const AttemptHandle attempt = find(generation);
    if (!attempt)
        return;
    const auto family = attempt->family;
    attempt->lookupTimeout = m_clock.createTimer([this, generation, family] {
        if (const AttemptHandle a = find(generation); a && a->lookupId >= 0) {
            m_resolver->abort(a->lookupId);
            a->lookupId = -1;
        }
        lookupFinished(generation, family, {});
    });
    attempt->lookupTimeout->start(kLookupTimeout, false);
    attempt->lookupId = -1;
    const int id = m_resolver->lookup(attempt->host, family, [this, generation, family](const QList<QHostAddress>& found) {
        lookupFinished(generation, family, found);
    });
    // The lookup may have finished (and the attempt moved on) already.
    if (const AttemptHandle a = find(generation); a && a->family == family && a->lookupTimeout
        && a->lookupTimeout->isActive())
        a->lookupId = id;
}

void ConnectAttempts::lookupFinished(quint64 generation, QAbstractSocket::NetworkLayerProtocol family,
    const QList<QHostAddress>& addresses)
{
    const AttemptHandle attempt = find(generation);
    if (!attempt || attempt->result || attempt->family != family)
        return;
    attempt->lookupId = -1;
    // Destroyed later: this may run inside the timer's own callback.
    if (attempt->lookupTimeout) {
        attempt->lookupTimeout->stop();
        QTimer::singleShot(0, [t = std::shared_ptr<NetworkTimer>(std::move(attempt->lookupTimeout))] {});
    }

    if (generation != m_generation) {
        finish(generation, ConnectOutcome::superseded, {});
        return;
    }
    if (!addresses.isEmpty()) {
        bind(generation, addresses.first());
        return;
    }
    if (family == QAbstractSocket::IPv4Protocol) {
        attempt->family = QAbstractSocket::IPv6Protocol;
        resolveNext(generation);
        return;
    }
    fail(generation, QStringLiteral("No IP address found for %1").arg(attempt->host));
}

void ConnectAttempts::bind(quint64 generation, const QHostAddress& resolved)
{
    const AttemptHandle attempt = find(generation);
    if (!attempt)
        return;
    // The device's address is known from here on, whether the bind works or not.
    const QHostAddress address = plainAddress(resolved);
    m_peer.address = address;
    m_peer.port = attempt->port;

    std::unique_ptr<DatagramSocket> socket = m_socketFactory();
    const auto family = address.protocol() == QAbstractSocket::IPv6Protocol ? QAbstractSocket::IPv6Protocol
                                                                             : QAbstractSocket::IPv4Protocol;
    if (!socket->bind(family)) {
        const QString error = socket->errorString();
        socket->close();
        fail(generation, error);
        return;
    }
    m_peer.socket = std::move(socket);
    m_steps.bound(generation);
    if (generation == m_generation)
        m_inProgress = false;
    finish(generation, ConnectOutcome::bound, {});
}

void ConnectAttempts::fail(quint64 generation, const QString& error)
{
    const AttemptHandle attempt = find(generation);
    if (!attempt)
        return;
    if (generation == m_generation && attempt->userInitiated)
        m_steps.userFailed(generation, error);
    if (generation == m_generation)
        m_inProgress = false;
    finish(generation, ConnectOutcome::failed, error);
}

void ConnectAttempts::finish(quint64 generation, ConnectOutcome outcome, const QString& error)
{
    const AttemptHandle attempt = find(generation);
    if (!attempt || attempt->result)
        return;
    attempt->result = ConnectResult{generation, outcome, error};
    m_attempts.removeOne(attempt);
    if (attempt->waiters.empty())
        return;
    // Resumed from the event loop, never from inside the link's own steps.
    QTimer::singleShot(0, this, [attempt] {
        const auto waiters = std::exchange(attempt->waiters, {});
        for (std::coroutine_handle<> h : waiters)
            h.resume();
    });
}

} // namespace velto
