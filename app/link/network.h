#pragma once

// The one link to the device: one UDP socket, the device's address and port,
// the "/sync" and "/ack" handshake, the keep-alive, the silence watchdog, the
// 33 ms send queue and the receive path into OscRegistry. A facade over its
// parts: the connect attempts, the link watch, the send queue and the
// datagram intake, which share the socket and the device's address.
#include "app/link/connect_attempts.h"
#include "app/link/datagram_intake.h"
#include "app/link/link_peer.h"
#include "app/link/link_watch.h"
#include "app/link/network_clock.h"
#include "app/link/network_socket.h"
#include "app/link/request_result.h"
#include "app/link/send_queue.h"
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
    bool autoReconnect() const { return m_attempts->autoReconnect(); }
    void setAutoReconnect(bool on) { m_attempts->setAutoReconnect(on); }

    // Raised by every connect and every disconnect.
    quint64 currentAttempt() const { return m_attempts->current(); }
    // A connect is between its start and its end.
    bool attemptInProgress() const { return m_attempts->inProgress(); }
    std::optional<QHostAddress> remoteAddress() const { return m_peer.address; }
    std::optional<quint16> remotePort() const { return m_peer.port; }
    // The normalised host and the port of the last connect.
    const QString& lastHost() const { return m_attempts->lastHost(); }
    std::optional<int> lastPort() const { return m_attempts->lastPort(); }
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
    void notify(const std::function<void()>& emitSignal);
    void dropOldLink();
    void onBound(quint64 attempt);
    void acknowledge();
    void closeSocket();

    std::shared_ptr<NetworkClock> m_clock;
    LinkPeer m_peer;
    std::unique_ptr<SendQueue> m_sendQueue;
    std::unique_ptr<LinkWatch> m_watch;
    std::unique_ptr<DatagramIntake> m_intake;
    std::unique_ptr<ConnectAttempts> m_attempts;
    bool m_acknowledged = false;
    bool m_userConnecting = false;
};

} // namespace velto
