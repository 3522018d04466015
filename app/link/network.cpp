#include "app/link/network.h"

#include "app/link/debug_log.h"
#include "app/link/network_common.h"
#include "engine/error_guard.h"

namespace velto {

using namespace std::chrono_literals;
using namespace network_detail;

namespace {

constexpr auto kHandshakeInterval = 1s;
constexpr auto kWatchdogInterval = 1s;
constexpr auto kKeepAliveInterval = 3s;
constexpr auto kReconnectInterval = 1s;
constexpr std::chrono::microseconds kTxInterval{33000};
constexpr std::chrono::microseconds kLogInterval{50000};
constexpr qint64 kSilenceLimitSeconds = 10;

} // namespace

Network::Network(QObject* parent)
    : Network(NetworkServices{}, parent)
{
}

Network::Network(NetworkServices services, QObject* parent)
    : QObject(parent)
    , m_clock(services.clock ? std::move(services.clock) : systemNetworkClock())
    , m_resolver(services.resolver ? std::move(services.resolver) : systemHostResolver())
    , m_socketFactory(services.socketFactory ? std::move(services.socketFactory) : DatagramSocketFactory(createUdpDatagramSocket))
{
    m_handshakeTimer = makeTimer(&Network::onHandshakeTick);
    m_watchdogTimer = makeTimer(&Network::onWatchdogTick);
    m_keepAliveTimer = makeTimer(&Network::onKeepAliveTick);
    m_reconnectTimer = makeTimer(&Network::onReconnectTick);
    m_drainTimer = makeTimer(&Network::onDrainContinue);
    m_txLimiter = std::make_unique<RateLimiter>(*m_clock, kTxInterval, [this] { flush(); });
    m_logLimiter = std::make_unique<RateLimiter>(*m_clock, kLogInterval, [this] { writeLog(); });
}

Network::~Network()
{
    abortAttempts();
    closeSocket();
}

std::unique_ptr<NetworkTimer> Network::makeTimer(void (Network::*onTimeout)())
{
    return m_clock->createTimer([this, onTimeout] { (this->*onTimeout)(); });
}

void Network::notify(const std::function<void()>& emitSignal)
{
    // A listener that throws must not leave the link half-way through a
    // step; its error goes to the top-level guard and the others still run.
    try {
        emitSignal();
    } catch (...) {
        engine::reportZoneError(std::current_exception());
    }
    try {
        emit changed();
    } catch (...) {
        engine::reportZoneError(std::current_exception());
    }
}

bool Network::isConnected() const
{
    return m_socket && m_remoteAddress && m_remotePort && m_acknowledged;
}

bool Network::isConnecting() const
{
    return m_userConnecting && m_socket && !m_acknowledged;
}

quint16 Network::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

// ---- link state and timers ---------------------------------------------------

void Network::startHandshakeTimers()
{
    m_handshakeTimer->start(kHandshakeInterval, true);
    m_watchdogTimer->start(kWatchdogInterval, true);
}

void Network::stopLinkTimers()
{
    m_handshakeTimer->stop();
    m_watchdogTimer->stop();
    m_keepAliveTimer->stop();
    m_drainTimer->stop();
    m_txLimiter->reset();
}

void Network::closeSocket()
{
    if (!m_socket)
        return;
    DatagramSocket* socket = m_socket.release();
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close();
    // Deleted later: this may run inside that socket's own read event.
    socket->deleteLater();
}

void Network::disconnect()
{
    stopLinkTimers();
    m_txQueue.clear();
    m_userConnecting = false;
    ++m_connectGeneration;
    closeSocket();
    m_remoteAddress.reset();
    m_remotePort.reset();
    m_pendingSends.clear();
    m_acknowledged = false;
    m_connecting = false;
    notify([this] { emit dropped(); });
    scheduleReconnect();
}

void Network::suppressTimeoutsFor(std::chrono::milliseconds duration)
{
    m_quietUntil = m_clock->now() + duration;
}

void Network::scheduleReconnect()
{
    if (!m_autoReconnect || m_lastHost.isEmpty() || !m_lastPort)
        return;
    m_reconnectTimer->start(kReconnectInterval, true);
}

// ---- timers -------------------------------------------------------------------

void Network::onHandshakeTick()
{
    try {
        (void)sendOscMessage(kAck);
    } catch (...) {
        debugPrint(QStringLiteral("Handshake /ack failed: %1\n%2")
                       .arg(errorText(std::current_exception()), engine::currentStackTrace()));
    }
}

void Network::onKeepAliveTick()
{
    // Nothing here may unwind into the timer; whatever it is, the guard
    // prints it.
    try {
        (void)sendOscMessage(kAck);
    } catch (...) {
        engine::reportZoneError(std::current_exception());
    }
}

void Network::onWatchdogTick()
{
    const Clock now = m_clock->now();
    if (m_quietUntil && now < *m_quietUntil)
        return;
    if (!m_lastReceived)
        return;
    const qint64 seconds = (now - *m_lastReceived).count() / 1'000'000;
    if (seconds > kSilenceLimitSeconds) {
        debugPrint(QStringLiteral("No msg received in 10s; disconnecting"));
        disconnect();
    }
}

void Network::onReconnectTick()
{
    if (m_socket || m_connecting || m_lastHost.isEmpty() || !m_lastPort)
        return;
    m_syncPending = true;
    // Its result does not matter: the next tick tries again.
    auto ignored = connect(m_lastHost, *m_lastPort, false);
}

void Network::onDrainContinue()
{
    if (m_socket)
        drain(m_socket.get());
}

void Network::acknowledge()
{
    m_acknowledged = true;
    m_userConnecting = false;
    m_reconnectTimer->stop();
    m_handshakeTimer->stop();
    // Restarted by every device "/ack", so ours follows 3 s after theirs.
    m_keepAliveTimer->start(kKeepAliveInterval, true);
    if (m_syncPending) {
        m_syncPending = false;
        try {
            (void)sendOscMessage(kSync);
        } catch (...) {
            engine::reportZoneError(std::current_exception());
        }
    }
    notify([this] { emit ackReceived(); });
}

} // namespace velto
