// Network, connecting: one attempt per connect() from the host lookup to the
// bound socket, overtaken by any newer connect or a disconnect.
#include "app/link/endpoint.h"
#include "app/link/network.h"

#include "app/link/network_common.h"

#include <QTimer>

#include <coroutine>
#include <vector>

namespace velto {

using namespace std::chrono_literals;
using namespace network_detail;

namespace {

constexpr auto kLookupTimeout = 2s;

} // namespace

// One connect call, from its start until it is bound, fails or is overtaken.
struct Network::Attempt {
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
struct Network::AttemptDone {
    AttemptHandle attempt;
    bool await_ready() const noexcept { return attempt->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { attempt->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

QCoro::Task<ConnectResult> Network::connect(const QString& host, int port, bool userInitiated)
{
    // Everything before the first wait runs now, so currentAttempt() names
    // this attempt as soon as connect() returns.
    const AttemptHandle attempt = beginAttempt(host, port, userInitiated);
    if (!attempt->result) {
        // A named awaiter: g++ 12 destroys a braced temporary in a co_await
        // twice, which would release the attempt once too often.
        AttemptDone done{attempt};
        co_await done;
    }
    co_return *attempt->result;
}

Network::AttemptHandle Network::beginAttempt(const QString& host, int port, bool userInitiated)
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

    attempt->generation = ++m_connectGeneration;
    attempt->host = normalized;
    attempt->port = static_cast<quint16>(port);
    m_attempts.append(attempt);
    m_connecting = true;
    m_lastHost = normalized;
    m_lastPort = port;

    // A connect the program starts itself is never the user's, whatever the
    // attempt before it was.
    m_userConnecting = userInitiated;
    if (userInitiated) {
        m_reconnectTimer->stop();
        notify([this, g = attempt->generation] { emit userAttemptStarted(g); });
        // A listener may have started another connect or disconnected.
        if (attempt->generation != m_connectGeneration) {
            finishAttempt(attempt->generation, ConnectOutcome::superseded, {});
            return attempt;
        }
    }

    stopLinkTimers();
    m_txQueue.clear();
    m_pendingSends.clear();
    m_acknowledged = false;
    closeSocket();

    QHostAddress literal;
    if (literal.setAddress(normalized)) {
        bindAndStart(attempt->generation, literal);
        return attempt;
    }
    attempt->family = QAbstractSocket::IPv4Protocol;
    resolveNext(attempt->generation);
    return attempt;
}

Network::AttemptHandle Network::findAttempt(quint64 generation) const
{
    for (const AttemptHandle& attempt : m_attempts)
        if (attempt->generation == generation)
            return attempt;
    return nullptr;
}

void Network::resolveNext(quint64 generation)
{
    const AttemptHandle attempt = findAttempt(generation);
    if (!attempt)
        return;
    const auto family = attempt->family;
    attempt->lookupTimeout = m_clock->createTimer([this, generation, family] {
        if (const AttemptHandle a = findAttempt(generation); a && a->lookupId >= 0) {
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
    if (const AttemptHandle a = findAttempt(generation); a && a->family == family && a->lookupTimeout
        && a->lookupTimeout->isActive())
        a->lookupId = id;
}

void Network::lookupFinished(quint64 generation, QAbstractSocket::NetworkLayerProtocol family,
    const QList<QHostAddress>& addresses)
{
    const AttemptHandle attempt = findAttempt(generation);
    if (!attempt || attempt->result || attempt->family != family)
        return;
    attempt->lookupId = -1;
    // Destroyed later: this may run inside the timer's own callback.
    if (attempt->lookupTimeout) {
        attempt->lookupTimeout->stop();
        QTimer::singleShot(0, [t = std::shared_ptr<NetworkTimer>(std::move(attempt->lookupTimeout))] {});
    }

    if (generation != m_connectGeneration) {
        finishAttempt(generation, ConnectOutcome::superseded, {});
        return;
    }
    if (!addresses.isEmpty()) {
        bindAndStart(generation, addresses.first());
        return;
    }
    if (family == QAbstractSocket::IPv4Protocol) {
        attempt->family = QAbstractSocket::IPv6Protocol;
        resolveNext(generation);
        return;
    }
    failAttempt(generation, QStringLiteral("No IP address found for %1").arg(attempt->host));
}

void Network::bindAndStart(quint64 generation, const QHostAddress& resolved)
{
    const AttemptHandle attempt = findAttempt(generation);
    if (!attempt)
        return;
    const QHostAddress address = plainAddress(resolved);
    m_remoteAddress = address;
    m_remotePort = attempt->port;

    std::unique_ptr<DatagramSocket> socket = m_socketFactory();
    const auto family = address.protocol() == QAbstractSocket::IPv6Protocol ? QAbstractSocket::IPv6Protocol
                                                                             : QAbstractSocket::IPv4Protocol;
    if (!socket->bind(family)) {
        const QString error = socket->errorString();
        socket->close();
        failAttempt(generation, error);
        return;
    }

    m_socket = std::move(socket);
    DatagramSocket* raw = m_socket.get();
    m_socket->setWriteNotificationsEnabled(false);
    QObject::connect(raw, &DatagramSocket::readyRead, this, [this, raw] { onSocketReadable(raw); });
    QObject::connect(raw, &DatagramSocket::readyWrite, this, [this, raw] { onSocketWritable(raw); });

    m_lastReceived = m_clock->now();
    (void)sendOscMessage(kSync);
    startHandshakeTimers();

    notify([this, generation] { emit socketBound(generation); });
    if (generation == m_connectGeneration)
        m_connecting = false;
    finishAttempt(generation, ConnectOutcome::bound, {});
}

void Network::failAttempt(quint64 generation, const QString& error)
{
    const AttemptHandle attempt = findAttempt(generation);
    if (!attempt)
        return;
    const bool current = generation == m_connectGeneration;
    if (current && attempt->userInitiated) {
        m_userConnecting = false;
        notify([this, generation, &error] { emit userAttemptFailed(generation, error); });
    }
    if (generation == m_connectGeneration)
        m_connecting = false;
    finishAttempt(generation, ConnectOutcome::failed, error);
}

void Network::finishAttempt(quint64 generation, ConnectOutcome outcome, const QString& error)
{
    const AttemptHandle attempt = findAttempt(generation);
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

void Network::abortAttempts()
{
    // Lookups still running must not call back into a link that is gone.
    // Their connect() calls never complete; nothing waits on them at exit.
    for (const AttemptHandle& attempt : std::as_const(m_attempts)) {
        if (attempt->lookupId >= 0)
            m_resolver->abort(attempt->lookupId);
        attempt->lookupTimeout.reset();
    }
}

} // namespace velto
