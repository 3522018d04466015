#pragma once

// The link's connect attempts: one per connect() from the host lookup to the
// bound socket, overtaken by any newer connect or a disconnect, and the
// link's own reconnect every second to the last host and port.
#include "app/link/link_peer.h"
#include "app/link/network_clock.h"
#include "app/link/network_socket.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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

// What the link does at an attempt's steps. Each may start another connect
// or disconnect; the attempts look again afterwards.
struct ConnectSteps {
    // An attempt began (before the old link is dropped).
    std::function<void(quint64 attempt, bool userInitiated)> started;
    // The old link goes: its socket, its timers and what waits to be sent.
    std::function<void()> dropOld;
    // The peer's socket is bound; the link starts its handshake.
    std::function<void(quint64 attempt)> bound;
    // The current user-started attempt failed.
    std::function<void(quint64 attempt, const QString& error)> userFailed;
};

// A QObject only so that what it posts to the event loop ends with it.
class ConnectAttempts : public QObject {
public:
    ConnectAttempts(LinkPeer& peer, NetworkClock& clock, std::shared_ptr<HostResolver> resolver,
        DatagramSocketFactory socketFactory, ConnectSteps steps);
    ~ConnectAttempts() override;

    // Everything up to the first wait runs before it returns.
    QCoro::Task<ConnectResult> connect(const QString& host, int port, bool userInitiated);
    // The current attempt, if any, is overtaken.
    void supersede();

    quint64 current() const { return m_generation; }
    bool inProgress() const { return m_inProgress; }
    const QString& lastHost() const { return m_lastHost; }
    std::optional<int> lastPort() const { return m_lastPort; }

    bool autoReconnect() const { return m_autoReconnect; }
    void setAutoReconnect(bool on) { m_autoReconnect = on; }
    // Reconnects in a second, when on and a host is known.
    void scheduleReconnect();
    void stopReconnect();
    // The link's own reconnect is waiting for the device's "/ack", after
    // which the link sends "/sync" again. Asked once.
    bool takeSyncPending() { return std::exchange(m_syncPending, false); }

private:
    struct Attempt;
    struct Done;
    using AttemptHandle = std::shared_ptr<Attempt>;

    AttemptHandle begin(const QString& host, int port, bool userInitiated);
    AttemptHandle find(quint64 generation) const;
    void resolveNext(quint64 generation);
    void lookupFinished(quint64 generation, QAbstractSocket::NetworkLayerProtocol family,
        const QList<QHostAddress>& addresses);
    void bind(quint64 generation, const QHostAddress& address);
    void fail(quint64 generation, const QString& error);
    void finish(quint64 generation, ConnectOutcome outcome, const QString& error);
    void onReconnectTick();

    LinkPeer& m_peer;
    NetworkClock& m_clock;
    std::shared_ptr<HostResolver> m_resolver;
    DatagramSocketFactory m_socketFactory;
    ConnectSteps m_steps;
    std::unique_ptr<NetworkTimer> m_reconnect;
    // The attempts still running, oldest first, and who waits for each.
    QList<AttemptHandle> m_attempts;
    quint64 m_generation = 0;
    bool m_inProgress = false;
    bool m_autoReconnect = true;
    bool m_syncPending = false;
    QString m_lastHost;
    std::optional<int> m_lastPort;
};

} // namespace velto
