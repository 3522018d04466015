#pragma once

// Finds the device and decides when, and to which endpoint, the link
// connects: a DNS-SD browse, the recent endpoints, an 8 s search time-out,
// a 1.5 s retry loop, and demo mode. Once it exists it is the only party
// that reconnects.
#include "app/link/discovery_browser.h"
#include "app/link/discovery_decision.h"
#include "app/link/network_clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace velto {

class Network;

enum class DiscoveryPhase {
    searching,  // a search is under way and its time-out has not passed
    timedOut,   // the time-out passed without a connection
};

class VeltoDiscovery : public QObject {
    Q_OBJECT
public:
    struct Options {
        // None: no browse can start. The default is the discovery plugin's
        // channel when an engine runs and the offline switch is not set.
        std::unique_ptr<ServiceBrowser> browser;
        std::shared_ptr<NetworkClock> clock;  // none: the system clock
        // Whether the last resort of a search is the default host name.
        bool tryDefaultHost = true;
    };

    static constexpr std::chrono::milliseconds kSearchTimeout{8000};
    static constexpr std::chrono::milliseconds kRetryInterval{1500};
    static constexpr std::chrono::milliseconds kAckWait{4000};

    explicit VeltoDiscovery(Network* network, QObject* parent = nullptr);
    VeltoDiscovery(Network* network, Options options, QObject* parent = nullptr);
    ~VeltoDiscovery() override;

    // The options the two-argument constructor uses.
    static Options defaultOptions();

    Network* network() const { return m_network; }

    bool connected() const;
    QList<NetworkAddress> devices() const { return m_devices; }
    DiscoveryPhase phase() const { return m_phase; }
    bool demoMode() const { return m_demoMode; }
    // An attempt of discovery's own is under way.
    bool attemptRunning() const { return m_connecting; }
    // Read from the store each time: the connection field saves there too.
    QStringList recents() const;
    // The user's own attempt is under way: nothing reconnects by itself
    // until it fails, is dropped or overtaken, or has waited for the device's
    // first "/ack" as long as one of ours would (or until rescan()).
    bool userHolds() const { return m_userHolds; }
    // Several devices, none at a recent endpoint, nothing connected or
    // connecting, demo mode off: the user has to choose.
    bool needsPicker() const;
    // The connected device's label: the found device at the endpoint it
    // connected to, else the label it was connected under; empty when not
    // connected or unknown.
    QString connectedLabel() const;

    // The device picker's action: drops a connected link first. True once
    // the device has answered. The connection is the user's.
    QCoro::Task<bool> connectTo(QString host, int port);
    // The user is about to connect somewhere of their own choosing (call it
    // before dropping the current link for that): the drop on the way does
    // not start an attempt of ours ahead of theirs.
    void userTakesOver();
    // Hands the decision back to the automatic search and starts it over.
    void rescan();
    void enterDemoMode();
    void exitDemoMode();

signals:
    void changed();

private:

    QCoro::Task<> init();
    void restartTimeout();
    void cancelTimeout();
    void onTimeout();

    QCoro::Task<> startBrowse();
    QCoro::Task<> stopBrowse();
    QCoro::Task<> restartBrowse();
    void onServices(qint64 handle);

    void startRetry();
    void stopRetry();
    void onRetryTick();

    QCoro::Task<> tryReconnect();
    QCoro::Task<bool> attempt(QString host, int port, QString label);
    QCoro::Task<bool> waitConnected(quint64 attemptId);
    void onNetworkChanged();
    void onUserAttemptStarted(quint64 attempt);
    void onUserAttemptFailed(quint64 attempt);
    void onSocketBound(quint64 attempt);
    void onDropped();
    void releaseUser();

    Network* m_network;
    std::unique_ptr<ServiceBrowser> m_browser;
    std::shared_ptr<NetworkClock> m_clock;
    bool m_tryDefaultHost = true;
    // Cleared first thing in the destructor; every task checks it after
    // each wait, since the link may finish an attempt after we are gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::optional<ServiceBrowser::Handle> m_browse;
    bool m_startingBrowse = false;
    // Whether a browse should run: a start still waiting for its handle
    // keeps it only if no stop came meanwhile.
    bool m_wantBrowse = false;
    std::unique_ptr<NetworkTimer> m_timeoutTimer;
    std::unique_ptr<NetworkTimer> m_retryTimer;
    DiscoveryPhase m_phase = DiscoveryPhase::searching;
    QList<NetworkAddress> m_devices;
    bool m_connecting = false;
    bool m_userHolds = false;
    // The link's attempt of the user's connection; 0 until it starts.
    quint64 m_userAttempt = 0;
    // Ends the hold: the wait for a started attempt, or for a bound one's
    // first "/ack".
    std::unique_ptr<NetworkTimer> m_userTimer;
    bool m_wasConnected = false;
    bool m_demoMode = false;
    QString m_rememberedLabel;
    QString m_rememberedHost;
    int m_rememberedPort = 0;
    bool m_restartingBrowse = false;
    int m_retryTick = 0;
    QList<QObject*> m_waiters;  // the pending waits for a first "/ack"
};

} // namespace velto
