#include "app/link/network.h"

#include "app/link/debug_log.h"
#include "app/link/osc_bundle.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_registry.h"
#include "engine/error_guard.h"

#include <QStringList>
#include <QTimer>

#include <coroutine>
#include <cstring>
#include <system_error>
#include <vector>

namespace velto {

using namespace std::chrono_literals;

namespace {

constexpr auto kHandshakeInterval = 1s;
constexpr auto kWatchdogInterval = 1s;
constexpr auto kKeepAliveInterval = 3s;
constexpr auto kReconnectInterval = 1s;
constexpr auto kLookupTimeout = 2s;
constexpr std::chrono::microseconds kTxInterval{33000};
constexpr std::chrono::microseconds kLogInterval{50000};
constexpr qint64 kSilenceLimitSeconds = 10;
constexpr int kDatagramsPerPass = 64;
constexpr auto kStrangerReportInterval = 1s;

const QString kSync = QStringLiteral("/sync");
const QString kAck = QStringLiteral("/ack");

// An IPv4-mapped IPv6 address as the IPv4 address it stands for, so that a
// device reached over IPv4 is recognised whichever way the socket reports it.
QHostAddress plainAddress(const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bool isV4 = false;
        const quint32 v4 = address.toIPv4Address(&isV4);
        if (isV4)
            return QHostAddress(v4);
    }
    return address;
}

// The same host, ignoring a scope that only one side names.
bool sameHost(const QHostAddress& a, const QHostAddress& b)
{
    const QHostAddress x = plainAddress(a);
    const QHostAddress y = plainAddress(b);
    if (x.protocol() != y.protocol())
        return false;
    if (x.protocol() == QAbstractSocket::IPv4Protocol)
        return x.toIPv4Address() == y.toIPv4Address();
    const Q_IPV6ADDR p = x.toIPv6Address();
    const Q_IPV6ADDR q = y.toIPv6Address();
    if (std::memcmp(p.c, q.c, sizeof p.c) != 0)
        return false;
    return x.scopeId().isEmpty() || y.scopeId().isEmpty() || x.scopeId() == y.scopeId();
}

QString endpointText(const QHostAddress& address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(plainAddress(address).toString()).arg(port);
}

// Arguments the log can show; a blob or anything else keeps a message out of it.
bool loggableArgs(const OscArgs& args)
{
    for (const OscArg& a : args)
        if (!a.isInt() && !a.isReal() && !a.isBool() && !a.isString())
            return false;
    return true;
}

// The last two non-empty segments are "lut" and "Y": the luma curve, which
// only the device sends. Scanned in place; this runs for every send.
bool isLumaCurveAddress(const QString& address)
{
    QStringView rest(address);
    auto takeLastSegment = [&rest] {
        while (rest.endsWith(u'/'))
            rest.chop(1);
        const qsizetype slash = rest.lastIndexOf(u'/');
        const QStringView segment = rest.sliced(slash + 1);
        rest.truncate(std::max<qsizetype>(slash, 0));
        return segment;
    };
    return takeLastSegment() == u"Y" && takeLastSegment() == u"lut";
}

QString errorText(const std::exception_ptr& error)
{
    return engine::describeError(error);
}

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
    m_logTimer = makeTimer(&Network::writeLog);
    m_txTimer = makeTimer(&Network::flush);
}

Network::~Network()
{
    // Lookups still running must not call back into a link that is gone.
    // Their connect() calls never complete; nothing waits on them at exit.
    for (const AttemptHandle& attempt : std::as_const(m_attempts)) {
        if (attempt->lookupId >= 0)
            m_resolver->abort(attempt->lookupId);
        attempt->lookupTimeout.reset();
    }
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

// ---- connect and disconnect -------------------------------------------------

QCoro::Task<ConnectResult> Network::connect(const QString& host, int port, bool userInitiated)
{
    // Everything before the first wait runs now, so currentAttempt() names
    // this attempt as soon as connect() returns.
    const AttemptHandle attempt = beginAttempt(host, port, userInitiated);
    if (!attempt->result)
        co_await AttemptDone{attempt};
    co_return *attempt->result;
}

Network::AttemptHandle Network::beginAttempt(const QString& host, int port, bool userInitiated)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->userInitiated = userInitiated;

    QString normalized = host.trimmed();
    while (normalized.endsWith(u'.'))
        normalized.chop(1);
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

    if (userInitiated) {
        m_userConnecting = true;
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
    m_lastTxFlush.reset();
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
    sendOscMessage(kSync);
    m_handshakeTimer->start(kHandshakeInterval, true);
    m_watchdogTimer->start(kWatchdogInterval, true);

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

void Network::stopLinkTimers()
{
    m_handshakeTimer->stop();
    m_watchdogTimer->stop();
    m_keepAliveTimer->stop();
    m_drainTimer->stop();
    m_txTimer->stop();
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
    m_lastTxFlush.reset();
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
        sendOscMessage(kAck);
    } catch (...) {
        debugPrint(QStringLiteral("Handshake /ack failed: %1\n%2")
                       .arg(errorText(std::current_exception()), engine::currentStackTrace()));
    }
}

void Network::onKeepAliveTick()
{
    try {
        sendOscMessage(kAck);
    } catch (...) {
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

// ---- sending ------------------------------------------------------------------

bool Network::bypassesQueue(const OscMessage& message)
{
    const QString& address = message.address();
    if (address == kSync || address == kAck || address.startsWith(QLatin1String("/firmware")))
        return true;
    for (const OscArg& a : message.args())
        if (!a.isInt() && !a.isReal() && !a.isString() && !a.isBool())
            return true;
    return false;
}

bool Network::sendOscMessage(const QString& address, const OscArgs& args, bool immediate)
{
    if (isLumaCurveAddress(address))
        return false;
    if (!isConnected() && address != kSync && address != kAck) {
        debugPrint(QStringLiteral("Not connected"));
        return false;
    }
    OscResult<OscMessage> built = OscMessage::build(address, args);
    if (!built)
        throw OscSendError(built.error().toStdString());
    const OscMessage& message = built.value();
    logSend(message);
    if (!immediate && !bypassesQueue(message)) {
        enqueue(message);
        return true;
    }
    return sendBytesNow(message.bytes());
}

void Network::sendOscBundle(const QList<OscMessage>& messages)
{
    if (!isConnected()) {
        debugPrint(QStringLiteral("Not connected"));
        return;
    }
    if (messages.isEmpty())
        return;
    for (const OscMessage& m : messages)
        logSend(m);
    sendBundles(messages);
}

void Network::enqueue(const OscMessage& message)
{
    m_txQueue.append(message);
    const Clock now = m_clock->now();
    if (!m_lastTxFlush || now - *m_lastTxFlush >= kTxInterval) {
        flush();
        return;
    }
    if (!m_txTimer->isActive())
        m_txTimer->start(kTxInterval - (now - *m_lastTxFlush), false);
}

void Network::flush()
{
    m_txTimer->stop();
    m_lastTxFlush = m_clock->now();
    if (m_txQueue.isEmpty())
        return;
    const QList<OscMessage> queue = std::exchange(m_txQueue, {});
    if (!m_socket || !m_remoteAddress || !m_remotePort)
        return;
    if (queue.size() == 1)
        sendBytesNow(queue.first().bytes());
    else
        sendBundles(queue);
}

void Network::sendBundles(const QList<OscMessage>& messages)
{
    for (const QByteArray& bundle : packOscBundles(messages))
        sendBytesNow(bundle);
}

bool Network::sendBytesNow(const QByteArray& bytes)
{
    if (!m_socket || !m_remoteAddress || !m_remotePort)
        return false;
    QString line;
    try {
        const qint64 written = m_socket->writeDatagram(bytes, *m_remoteAddress, *m_remotePort);
        if (written >= bytes.size())
            return true;
        if (written >= 0) {
            m_pendingSends.append(Pending{bytes, *m_remoteAddress, *m_remotePort});
            m_socket->setWriteNotificationsEnabled(true);
            return true;
        }
        line = QStringLiteral("Deferred OSC send failed: %1").arg(m_socket->errorString());
    } catch (const std::system_error& e) {
        line = QStringLiteral("OSC send failed (OSError): %1").arg(QString::fromStdString(e.what()));
    } catch (...) {
        line = QStringLiteral("OSC send failed: %1").arg(errorText(std::current_exception()));
    }
    debugPrint(line);
    m_pendingSends.clear();
    if (m_socket)
        m_socket->setWriteNotificationsEnabled(false);
    return false;
}

void Network::logSend(const OscMessage& message)
{
    const QString& address = message.address();
    if (address == kAck || address == kSync || address.startsWith(QLatin1String("/firmware"))
        || address.contains(QLatin1String("/nor/")) || !loggableArgs(message.args()))
        return;
    m_logAddress = address;
    m_logArgs = message.args();
    const Clock now = m_clock->now();
    if (!m_lastLogFlush || now - *m_lastLogFlush >= kLogInterval) {
        writeLog();
        return;
    }
    if (!m_logTimer->isActive())
        m_logTimer->start(kLogInterval - (now - *m_lastLogFlush), false);
}

void Network::writeLog()
{
    m_logTimer->stop();
    m_lastLogFlush = m_clock->now();
    if (!m_logAddress)
        return;
    const QString address = *std::exchange(m_logAddress, std::nullopt);
    const OscArgs args = std::exchange(m_logArgs, {});
    logOscMessage(address, args, QByteArray(), Direction::sent, OscStatus::ok);
}

// ---- receiving ----------------------------------------------------------------

void Network::onSocketReadable(DatagramSocket* socket)
{
    try {
        if (socket != m_socket.get()) {
            ReceivedDatagram ignored;
            while (socket->hasPendingDatagrams() && socket->readDatagram(&ignored)) {
            }
            return;
        }
        drain(socket);
    } catch (...) {
        debugPrint(QStringLiteral("⚠️ _onSocketEvent error: %1\n%2")
                       .arg(errorText(std::current_exception()), engine::currentStackTrace()));
    }
}

void Network::onSocketWritable(DatagramSocket* socket)
{
    if (socket != m_socket.get() || m_pendingSends.isEmpty())
        return;
    QString line;
    try {
        const Pending& first = m_pendingSends.first();
        const qint64 written = socket->writeDatagram(first.bytes, first.address, first.port);
        if (written >= first.bytes.size()) {
            m_pendingSends.removeFirst();
            if (m_pendingSends.isEmpty())
                socket->setWriteNotificationsEnabled(false);
            return;
        }
        if (written >= 0)
            return;
        line = QStringLiteral("Deferred OSC send failed: %1").arg(socket->errorString());
    } catch (const std::system_error& e) {
        line = QStringLiteral("Deferred send OSError: %1").arg(QString::fromStdString(e.what()));
    } catch (...) {
        line = QStringLiteral("Deferred send failed: %1").arg(errorText(std::current_exception()));
    }
    debugPrint(line);
    m_pendingSends.clear();
    socket->setWriteNotificationsEnabled(false);
}

void Network::drain(DatagramSocket* socket)
{
    int handled = 0;
    ReceivedDatagram datagram;
    // A listener may connect or disconnect; the pass ends with its socket.
    while (socket == m_socket.get() && socket->hasPendingDatagrams()) {
        if (!socket->readDatagram(&datagram))
            break;
        handleDatagram(socket, datagram);
        if (++handled == kDatagramsPerPass) {
            if (socket == m_socket.get() && !m_drainTimer->isActive())
                m_drainTimer->start(std::chrono::microseconds(0), false);
            break;
        }
    }
}

bool Network::fromDevice(const ReceivedDatagram& datagram) const
{
    return m_remoteAddress && m_remotePort && datagram.senderPort == *m_remotePort
        && sameHost(datagram.sender, *m_remoteAddress);
}

void Network::reportStranger(const ReceivedDatagram& datagram)
{
    const Clock now = m_clock->now();
    if (m_lastStrangerLine && now - *m_lastStrangerLine < kStrangerReportInterval) {
        ++m_strangersSinceLine;
        return;
    }
    QString line = QStringLiteral("Ignored a datagram from %1: not the connected device")
                       .arg(endpointText(datagram.sender, datagram.senderPort));
    if (m_strangersSinceLine > 0)
        line += QStringLiteral(" (%1 more ignored since the last report)").arg(m_strangersSinceLine);
    debugPrint(line);
    m_lastStrangerLine = now;
    m_strangersSinceLine = 0;
}

void Network::handleDatagram(DatagramSocket* socket, const ReceivedDatagram& datagram)
{
    // Anyone on the network can send to our port; only the device is heard.
    if (!fromDevice(datagram)) {
        reportStranger(datagram);
        return;
    }
    try {
        if (isOscBundle(datagram.data)) {
            handleBundle(socket, datagram);
            return;
        }
        OscResult<OscMessage> decoded = decodeOscMessage(datagram.data);
        if (!decoded) {
            debugPrint(QStringLiteral("Error parsing packet (%1) from %2")
                           .arg(decoded.error(), endpointText(datagram.sender, datagram.senderPort)));
            return;
        }
        handleMessage(decoded.value());
    } catch (...) {
        debugPrint(QStringLiteral("Error parsing packet (%1) from %2")
                       .arg(errorText(std::current_exception()), endpointText(datagram.sender, datagram.senderPort)));
    }
}

void Network::handleBundle(DatagramSocket* socket, const ReceivedDatagram& datagram)
{
    for (const QByteArrayView element : splitOscBundle(datagram.data)) {
        // The rest of a bundle from a link that was just dropped is not heard.
        if (socket != m_socket.get())
            return;
        try {
            OscResult<OscMessage> decoded = decodeOscMessage(element);
            if (!decoded) {
                debugPrint(QStringLiteral("Bundle element parse error: %1").arg(decoded.error()));
                continue;
            }
            handleMessage(decoded.value());
        } catch (...) {
            debugPrint(QStringLiteral("Bundle element parse error: %1").arg(errorText(std::current_exception())));
        }
    }
}

void Network::handleMessage(const OscMessage& message)
{
    m_lastReceived = m_clock->now();
    if (message.address() == kAck) {
        acknowledge();
        return;
    }
    OscRegistry::instance().dispatch(message.address(), message.args());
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
            sendOscMessage(kSync);
        } catch (...) {
        }
    }
    notify([this] { emit ackReceived(); });
}

} // namespace velto
