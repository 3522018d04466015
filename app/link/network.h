#pragma once

// The one link to the device: one UDP socket, the device's address and port,
// the "/sync" and "/ack" handshake, the keep-alive, the silence watchdog, the
// 33 ms send queue and the receive path into OscRegistry.
#include "app/link/network_clock.h"
#include "app/link/network_rate_limiter.h"
#include "app/link/network_socket.h"
#include "app/link/request_result.h"
#include "app/formats/osc_codec.h"
#include "app/formats/osc_types.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velto {

// How one connect attempt ended.
enum class ConnectOutcome {
    bound,       // the socket is bound and the handshake has started
    failed,      // see ConnectResult::error
    superseded,  // a newer connect or a disconnect took over; nothing was kept
};

struct ConnectResult {
    // The attempt's id (Network::currentAttempt() while it is current); 0 when
    // the host or port was refused before an attempt began.
    quint64 attempt = 0;
    ConnectOutcome outcome = ConnectOutcome::failed;
    QString error;  // "Host is empty", "No IP address found for <host>", a bind error
    bool ok() const { return outcome == ConnectOutcome::bound; }
};

// What the link is built on. Anything left empty is the real thing.
struct NetworkServices {
    std::shared_ptr<NetworkClock> clock;
    std::shared_ptr<HostResolver> resolver;
    DatagramSocketFactory socketFactory;
};

class Network : public QObject {
    Q_OBJECT
public:
    explicit Network(QObject* parent = nullptr);
    explicit Network(NetworkServices services, QObject* parent = nullptr);
    ~Network() override;

    // Resolves the host (trimmed, trailing dots removed; a literal address is
    // used as it is, a name is looked up for IPv4 and then IPv6, 2 s each),
    // binds a new socket and starts the handshake. Completes once bound; it
    // does not wait for the device. The attempt's id is currentAttempt() from
    // the moment connect() returns until a newer connect or a disconnect.
    // A user-started attempt shows as connecting; one the program starts by
    // itself (userInitiated false) never does.
    QCoro::Task<ConnectResult> connect(const QString& host, int port, bool userInitiated = true);
    // Drops the link at once.
    void disconnect();
    // The watchdog ignores silence until `duration` from now.
    void suppressTimeoutsFor(std::chrono::milliseconds duration = std::chrono::seconds(90));

    // Socket, address and port set, and the device has sent "/ack" since the
    // last connect.
    bool isConnected() const;
    // A user-started connect has bound its socket and waits for the device's
    // first "/ack".
    bool isConnecting() const;

    // Whether a disconnect starts the link's own reconnect (every 1 s to the
    // last host and port). True at creation; discovery turns it off.
    bool autoReconnect() const { return m_autoReconnect; }
    void setAutoReconnect(bool on) { m_autoReconnect = on; }

    // Raised by every connect and every disconnect.
    quint64 currentAttempt() const { return m_connectGeneration; }
    // A connect is between its start and its end.
    bool attemptInProgress() const { return m_connecting; }
    std::optional<QHostAddress> remoteAddress() const { return m_remoteAddress; }
    std::optional<quint16> remotePort() const { return m_remotePort; }
    // The normalised host and the port of the last connect.
    const QString& lastHost() const { return m_lastHost; }
    std::optional<int> lastPort() const { return m_lastPort; }
    // The bound socket's local port, 0 without a socket.
    quint16 localPort() const;
    // The clock the link runs on; waits for the device's replies use it too.
    const std::shared_ptr<NetworkClock>& clock() const { return m_clock; }

    // Sends, or queues for the next 33 ms flush. "/sync", "/ack",
    // "/firmware…" and messages with a blob go out at once, and so does
    // everything when `immediate`. Refused when the link did not take it (an
    // address ending in "lut"/"Y", silently; anything but "/sync" and "/ack"
    // while not connected, with "Not connected"; a failed send); not
    // buildable, with nothing sent, for an invalid address or an argument
    // OSC cannot carry: the caller's fault, not the link's.
    [[nodiscard]] RequestResult<void> sendOscMessage(const QString& address, const OscArgs& args = {},
                                                     bool immediate = false);
    // Sends the messages at once, past the queue, as bundles of at most 1400
    // bytes; nothing, with "Not connected", while not connected.
    void sendOscBundle(const QList<OscMessage>& messages);

signals:
    // Every change the rest of the program watches; emitted right after each
    // of the signals below.
    void changed();
    // A user-started connect began.
    void userAttemptStarted(quint64 attempt);
    // A user-started connect failed while it was still the current attempt.
    void userAttemptFailed(quint64 attempt, const QString& error);
    // A connect bound its socket and sent "/sync".
    void socketBound(quint64 attempt);
    // The device sent "/ack".
    void ackReceived();
    // disconnect() ran (the watchdog's drop included).
    void dropped();

private:
    struct Pending {
        QByteArray bytes;
        QHostAddress address;
        quint16 port = 0;
    };
    struct Attempt;
    struct AttemptDone;
    using AttemptHandle = std::shared_ptr<Attempt>;
    using Clock = std::chrono::microseconds;

    std::unique_ptr<NetworkTimer> makeTimer(void (Network::*onTimeout)());
    void notify(const std::function<void()>& emitSignal);

    // Connect, in steps.
    AttemptHandle beginAttempt(const QString& host, int port, bool userInitiated);
    AttemptHandle findAttempt(quint64 generation) const;
    void resolveNext(quint64 generation);
    void lookupFinished(quint64 generation, QAbstractSocket::NetworkLayerProtocol family,
        const QList<QHostAddress>& addresses);
    void bindAndStart(quint64 generation, const QHostAddress& address);
    void failAttempt(quint64 generation, const QString& error);
    void finishAttempt(quint64 generation, ConnectOutcome outcome, const QString& error);
    void abortAttempts();
    void startHandshakeTimers();
    void stopLinkTimers();
    void closeSocket();

    // Timers.
    void onHandshakeTick();
    void onKeepAliveTick();
    void onWatchdogTick();
    void onReconnectTick();
    void onDrainContinue();
    void scheduleReconnect();

    // Sending.
    static bool bypassesQueue(const QString& address, const OscArgs& args);
    bool sendMessageNow(const OscMessage& message);
    void enqueue(const OscMessage& message);
    void flush();
    void sendBundles(const QList<OscMessage>& messages);
    bool sendBytesNow(const QByteArray& bytes);
    void logSend(const QString& address, const OscArgs& args);
    void writeLog();

    // Receiving.
    void onSocketReadable(DatagramSocket* socket);
    void onSocketWritable(DatagramSocket* socket);
    void drain(DatagramSocket* socket);
    bool fromDevice(const ReceivedDatagram& datagram) const;
    void reportStranger(const ReceivedDatagram& datagram);
    void handleDatagram(DatagramSocket* socket, const ReceivedDatagram& datagram);
    void handleBundle(DatagramSocket* socket, const ReceivedDatagram& datagram);
    void handleMessage(const OscMessageView& message);
    void acknowledge();

    std::shared_ptr<NetworkClock> m_clock;
    std::shared_ptr<HostResolver> m_resolver;
    DatagramSocketFactory m_socketFactory;

    std::unique_ptr<DatagramSocket> m_socket;
    std::optional<QHostAddress> m_remoteAddress;
    std::optional<quint16> m_remotePort;
    QList<Pending> m_pendingSends;
    std::unique_ptr<NetworkTimer> m_handshakeTimer;
    std::unique_ptr<NetworkTimer> m_watchdogTimer;
    std::unique_ptr<NetworkTimer> m_keepAliveTimer;
    std::unique_ptr<NetworkTimer> m_reconnectTimer;
    std::unique_ptr<NetworkTimer> m_drainTimer;
    bool m_autoReconnect = true;
    std::optional<Clock> m_quietUntil;
    bool m_userConnecting = false;
    bool m_connecting = false;
    quint64 m_connectGeneration = 0;
    bool m_syncPending = false;
    std::optional<Clock> m_lastReceived;
    bool m_acknowledged = false;
    QString m_lastHost;
    std::optional<int> m_lastPort;
    // The sent-message log shows the newest message once per interval.
    std::unique_ptr<RateLimiter> m_logLimiter;
    std::optional<QString> m_logAddress;
    OscArgs m_logArgs;
    // Coalescing: the queue goes out once per interval.
    QList<OscMessage> m_txQueue;
    // Bundles are packed here, so a flush allocates nothing once it has grown.
    QByteArray m_bundleBuffer;
    // A message sent at once is encoded here, for the same reason.
    QByteArray m_sendBuffer;
    std::unique_ptr<RateLimiter> m_txLimiter;

    // The attempts still running, oldest first, and who waits for each.
    QList<AttemptHandle> m_attempts;
    // The storage the drain reads datagrams into, kept between passes.
    std::unique_ptr<ReceivedDatagram> m_spareDatagram;
    // Strangers' datagrams are reported at most once a second.
    std::optional<Clock> m_lastStrangerLine;
    int m_strangersSinceLine = 0;
};

} // namespace velto
