/*
 * Ties the parts of the link to one shared peer and turns their callbacks into state and signals.
 * Once a connect has bound its socket, "/sync" goes out and the watch starts; the device's "/ack"
 * then opens the link for other messages. disconnect() clears the peer and hands over to the
 * reconnect. State is changed before the signals that report it, so listeners can query the link.
 */
#include "app/link/network.h"

#include "app/link/debug_log.h"
#include "engine/error_guard.h"

namespace velto {

using namespace network_detail;

Network::Network(QObject* parent)
    : Network(NetworkServices{}, parent)
{
}

Network::Network(NetworkServices services, QObject* parent)
    : QObject(parent)
    , m_clock(services.clock ? std::move(services.clock) : systemNetworkClock())
{
    m_sendQueue = std::make_unique<SendQueue>(m_peer, *m_clock);
    // A refused "/ack" needs no handling here, as the watch sends another on its next tick.
    m_watch = std::make_unique<LinkWatch>(*m_clock, [this] { (void)sendOscMessage(kAck); }, [this] { disconnect(); });
    // Built with the watch, so the watch has to exist first.
    m_intake = std::make_unique<DatagramIntake>(m_peer, *m_clock, *m_watch, [this] { acknowledge(); });
    m_attempts = std::make_unique<ConnectAttempts>(m_peer, *m_clock,
        services.resolver ? std::move(services.resolver) : systemHostResolver(),
        services.socketFactory ? std::move(services.socketFactory) : DatagramSocketFactory(createUdpDatagramSocket),
        ConnectSteps{
            .started =
                [this](quint64 attempt, bool userInitiated) {
                    // A connect the program starts itself is never the
                    // user's, whatever the attempt before it was.
                    m_userConnecting = userInitiated;
                    if (userInitiated)
                        notify([this, attempt] { emit userAttemptStarted(attempt); });
                },
            .dropOld = [this] { dropOldLink(); },
            .bound = [this](quint64 attempt) { onBound(attempt); },
            .userFailed =
                [this](quint64 attempt, const QString& error) {
                    // Cleared first, so a listener to the failure no longer sees isConnecting().
                    m_userConnecting = false;
                    notify([this, attempt, &error] { emit userAttemptFailed(attempt, error); });
                },
        });
}

Network::~Network()
{
    // The attempts go first: a lookup still running must not call back.
    m_attempts.reset();
    closeSocket();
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

QCoro::Task<ConnectResult> Network::connect(const QString& host, int port, bool userInitiated)
{
    return m_attempts->connect(host, port, userInitiated);
}

bool Network::isConnected() const
{
    return m_peer.ready() && m_acknowledged;
}

bool Network::isConnecting() const
{
    return m_userConnecting && m_peer.socket && !m_acknowledged;
}

quint16 Network::localPort() const
{
    return m_peer.socket ? m_peer.socket->localPort() : 0;
}

void Network::closeSocket()
{
    if (!m_peer.socket)
        return;
    // Taken out of the peer first, so holds() is already false for it, and its signals are cut
    // before close() could raise one.
    DatagramSocket* socket = m_peer.socket.release();
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close();
    // Deleted later: this may run inside that socket's own read event.
    socket->deleteLater();
}

// Serves a connect under way: unlike disconnect() it keeps the address, the port and the attempt,
// and emits nothing.
void Network::dropOldLink()
{
    m_watch->stop();
    m_intake->stop();
    m_sendQueue->clear();
    m_acknowledged = false;
    closeSocket();
}

void Network::disconnect()
{
    m_watch->stop();
    m_intake->stop();
    m_sendQueue->clear();
    m_userConnecting = false;
    // Raises the attempt id, so a connect still running is no longer the current one.
    m_attempts->supersede();
    closeSocket();
    m_peer.address.reset();
    m_peer.port.reset();
    m_acknowledged = false;
    notify([this] { emit dropped(); });
    m_attempts->scheduleReconnect();
}

void Network::suppressTimeoutsFor(std::chrono::milliseconds duration)
{
    m_watch->bearSilenceFor(duration);
}

void Network::onBound(quint64 attempt)
{
    DatagramSocket* raw = m_peer.socket.get();
    // A UDP socket is writable nearly all the time, so write notices start switched off.
    raw->setWriteNotificationsEnabled(false);
    // Connected before "/sync" is sent, so the answer finds a reader.
    QObject::connect(raw, &DatagramSocket::readyRead, this, [this, raw] { m_intake->onReadable(raw); });
    QObject::connect(raw, &DatagramSocket::readyWrite, this, [this, raw] { m_sendQueue->onWritable(raw); });
    (void)sendOscMessage(kSync);
    m_watch->start();
    notify([this, attempt] { emit socketBound(attempt); });
}

void Network::acknowledge()
{
    m_acknowledged = true;
    m_userConnecting = false;
    m_attempts->stopReconnect();
    m_watch->acknowledged();
    // An error from this send goes to the guard, so ackReceived() is still emitted.
    if (m_attempts->takeSyncPending()) {
        try {
            (void)sendOscMessage(kSync);
        } catch (...) {
            engine::reportZoneError(std::current_exception());
        }
    }
    notify([this] { emit ackReceived(); });
}

RequestResult<void> Network::sendOscMessage(const QString& address, const OscArgs& args, bool immediate)
{
    // Comes before the connection check, so such an address is refused without "Not connected"
    // even when the link is down.
    if (SendQueue::deviceOnly(address))
        return SendQueue::refused(address);
    // The handshake must pass: isConnected() stays false until the device answers, so holding
    // these two back would keep the link shut.
    if (!isConnected() && address != kSync && address != kAck) {
        debugPrint(QStringLiteral("Not connected"));
        return SendQueue::refused(address);
    }
    return m_sendQueue->send(address, args, immediate);
}

void Network::sendOscBundle(const QList<OscMessage>& messages)
{
    // Checked before the empty list, which therefore also prints "Not connected" while the link is
    // down.
    if (!isConnected()) {
        debugPrint(QStringLiteral("Not connected"));
        return;
    }
    if (messages.isEmpty())
        return;
    m_sendQueue->sendBundles(messages);
}

} // namespace velto
