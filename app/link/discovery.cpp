#include "app/link/discovery.h"

#include "app/link/discovery_defaults.h"
#include "app/link/discovery_recents.h"
#include "app/link/network.h"
#include "engine/engine.h"
#include "engine/error_guard.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <utility>

namespace velto {
namespace {

// One wait for the device's first "/ack"; owned by the waiting task.
class AckWait : public QObject {
    Q_OBJECT
public:
    void finish(bool answer)
    {
        if (m_finished)
            return;
        m_finished = true;
        result = answer;
        emit done();
    }
    bool result = false;

signals:
    void done();

private:
    bool m_finished = false;
};

bool offline()
{
    return qEnvironmentVariableIsSet(kDiscoveryOfflineEnv) && qEnvironmentVariable(kDiscoveryOfflineEnv) != QLatin1String("0");
}

} // namespace

VeltoDiscovery::Options VeltoDiscovery::defaultOptions()
{
    Options o;
    if (offline()) {
        o.tryDefaultHost = false;
    } else if (auto* engine = engine::Engine::current()) {
        o.browser = std::make_unique<ChannelServiceBrowser>(engine->appChannel(kDiscoveryChannel));
    }
    return o;
}

VeltoDiscovery::VeltoDiscovery(Network* network, QObject* parent)
    : VeltoDiscovery(network, defaultOptions(), parent)
{
}

VeltoDiscovery::VeltoDiscovery(Network* network, Options options, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_browser(std::move(options.browser))
    , m_clock(options.clock ? options.clock : systemNetworkClock())
    , m_tryDefaultHost(options.tryDefaultHost)
{
    m_timeoutTimer = m_clock->createTimer(engine::guardedCallback([this] { onTimeout(); }));
    m_retryTimer = m_clock->createTimer(engine::guardedCallback([this] { onRetryTick(); }));
    m_userTimer = m_clock->createTimer(engine::guardedCallback([this] { releaseUser(); }));
    if (m_browser) {
        m_browser->setParent(nullptr);
        QObject::connect(m_browser.get(), &ServiceBrowser::servicesChanged, this, &VeltoDiscovery::onServices);
    }

    m_network->setAutoReconnect(false);
    m_wasConnected = m_network->isConnected();
    QObject::connect(m_network, &Network::userAttemptStarted, this, &VeltoDiscovery::onUserAttemptStarted);
    QObject::connect(m_network, &Network::userAttemptFailed, this, &VeltoDiscovery::onUserAttemptFailed);
    QObject::connect(m_network, &Network::socketBound, this, &VeltoDiscovery::onSocketBound);
    QObject::connect(m_network, &Network::dropped, this, &VeltoDiscovery::onDropped);
    QObject::connect(m_network, &Network::changed, this, &VeltoDiscovery::onNetworkChanged);
    init();
}

VeltoDiscovery::~VeltoDiscovery()
{
    *m_alive = false;
    m_timeoutTimer.reset();
    m_retryTimer.reset();
    m_userTimer.reset();
    if (m_browse && m_browser)
        m_browser->stopBrowse(*m_browse);
    // Let the pending waits end, so their tasks finish and free themselves.
    const auto waiters = m_waiters;
    for (QObject* w : waiters)
        static_cast<AckWait*>(w)->finish(false);
}

bool VeltoDiscovery::connected() const
{
    return m_network->isConnected();
}

QStringList VeltoDiscovery::recents() const
{
    return recent_endpoints::load();
}

bool VeltoDiscovery::needsPicker() const
{
    return !m_demoMode && !connected() && !m_connecting && m_devices.size() > 1
        && !automaticTarget(m_devices, recents());
}

QString VeltoDiscovery::connectedLabel() const
{
    if (!connected())
        return {};
    if (!m_rememberedHost.isEmpty()) {
        // By port too: two devices may share a host.
        for (const NetworkAddress& d : m_devices) {
            if (d.host == m_rememberedHost && d.port == m_rememberedPort && !d.label.isEmpty())
                return d.label;
        }
    }
    return m_rememberedLabel;
}

QCoro::Task<> VeltoDiscovery::init()
{
    restartTimeout();
    const auto alive = m_alive;
    try {
        co_await startBrowse();
    } catch (...) {
        engine::reportZoneError(std::current_exception());
    }
    if (*alive)
        startRetry();
}

// Search time-out.

void VeltoDiscovery::restartTimeout()
{
    m_timeoutTimer->stop();
    if (m_phase != DiscoveryPhase::searching) {
        m_phase = DiscoveryPhase::searching;
        emit changed();
    }
    m_timeoutTimer->start(kSearchTimeout, false);
}

void VeltoDiscovery::cancelTimeout()
{
    m_timeoutTimer->stop();
}

void VeltoDiscovery::onTimeout()
{
    if (connected() || m_demoMode)
        return;
    m_phase = DiscoveryPhase::timedOut;
    emit changed();
}

// Browse.

QCoro::Task<> VeltoDiscovery::startBrowse()
{
    if (m_browse || m_demoMode || !m_browser)
        co_return;
    m_wantBrowse = true;
    if (m_startingBrowse)
        co_return;
    m_startingBrowse = true;
    const auto alive = m_alive;
    ServiceBrowser* browser = m_browser.get();
    const auto handle = co_await browser->startBrowse(kVeltoServiceType);
    if (!*alive)
        co_return;
    m_startingBrowse = false;
    if (!handle)
        co_return;  // a later browse restart tries again
    if (!m_wantBrowse || m_demoMode || m_browse) {
        co_await browser->stopBrowse(*handle);
        co_return;
    }
    m_browse = handle;
    onServices(*handle);
}

QCoro::Task<> VeltoDiscovery::stopBrowse()
{
    m_wantBrowse = false;
    const auto handle = std::exchange(m_browse, std::nullopt);
    if (handle && m_browser)
        co_await m_browser->stopBrowse(*handle);
}

QCoro::Task<> VeltoDiscovery::restartBrowse()
{
    if (m_restartingBrowse || m_demoMode)
        co_return;
    m_restartingBrowse = true;
    const auto alive = m_alive;
    try {
        co_await stopBrowse();
        if (*alive)
            co_await startBrowse();
    } catch (...) {
        engine::reportZoneError(std::current_exception());
    }
    if (*alive)
        m_restartingBrowse = false;
}

void VeltoDiscovery::onServices(qint64 handle)
{
    if (!m_browse || *m_browse != handle)
        return;
    m_devices = devicesFromServices(m_browser->services(handle));
    tryReconnect();
    emit changed();
}

// Retry loop.

void VeltoDiscovery::startRetry()
{
    if (m_demoMode)
        return;
    m_retryTimer->stop();
    m_retryTick = 0;
    tryReconnect();
    m_retryTimer->start(kRetryInterval, true);
}

void VeltoDiscovery::stopRetry()
{
    m_retryTimer->stop();
}

void VeltoDiscovery::onRetryTick()
{
    if (m_devices.isEmpty()) {
        // With nothing in sight the browse starts over every other tick.
        if (m_retryTick++ % 2 == 0)
            restartBrowse();
    }
    tryReconnect();
}

// Connecting.

QCoro::Task<> VeltoDiscovery::tryReconnect()
{
    const auto alive = m_alive;
    try {
        const ReconnectDecision d
            = decideReconnect({connected(), m_connecting, m_demoMode, m_devices, recents(), m_userHolds});
        switch (d.kind) {
        case ReconnectDecision::Kind::nothing:
        case ReconnectDecision::Kind::picker:
            co_return;
        case ReconnectDecision::Kind::target:
            co_await attempt(d.first->host, d.first->port, d.first->label);
            co_return;
        case ReconnectDecision::Kind::fallback:
            break;
        }
        if (d.first) {
            const bool ok = co_await attempt(d.first->host, d.first->port, d.first->label);
            if (!*alive || ok)
                co_return;
        }
        // The time-out may have passed while the recent endpoint was tried.
        if (m_phase == DiscoveryPhase::timedOut && m_tryDefaultHost) {
            const ConnectCandidate c = defaultHostCandidate();
            co_await attempt(c.host, c.port, c.label);
        }
    } catch (...) {
        engine::reportZoneError(std::current_exception());
    }
}

QCoro::Task<bool> VeltoDiscovery::attempt(QString host, int port, QString label)
{
    if (m_connecting || connected() || m_demoMode)
        co_return connected();
    m_connecting = true;
    emit changed();

    const auto alive = m_alive;
    QPointer<Network> network(m_network);
    bool ok = false;
    try {
        const ConnectResult r = co_await network->connect(host, port, false);
        if (*alive && network && r.ok()) {
            ok = co_await waitConnected(r.attempt);
            if (ok && *alive) {
                m_rememberedLabel = label;
                m_rememberedHost = host;
                m_rememberedPort = port;
                recent_endpoints::save(host, port);
            }
        }
    } catch (...) {
        ok = false;
        engine::reportZoneError(std::current_exception());
    }
    if (!*alive)
        co_return false;
    m_connecting = false;
    emit changed();
    co_return ok;
}

QCoro::Task<bool> VeltoDiscovery::waitConnected(quint64 attemptId)
{
    QPointer<Network> network(m_network);
    // Only the attempt we started counts: a connection the user typed
    // meanwhile is the connection field's, not ours.
    auto ours = [network, attemptId] {
        return network && network->isConnected() && network->currentAttempt() == attemptId;
    };
    if (ours())
        co_return true;

    auto wait = std::make_unique<AckWait>();
    AckWait* w = wait.get();
    QObject::connect(m_network, &Network::changed, w, [w, ours, network, attemptId] {
        if (ours())
            w->finish(true);
        else if (!network || network->currentAttempt() != attemptId)
            w->finish(false);
    });
    auto timer = m_clock->createTimer([w, ours] { w->finish(ours()); });
    timer->start(kAckWait, false);
    m_waiters.append(w);

    const auto alive = m_alive;
    co_await qCoro(w, &AckWait::done);
    timer.reset();
    if (*alive)
        m_waiters.removeOne(w);
    co_return w->result;
}

QCoro::Task<bool> VeltoDiscovery::connectTo(QString host, int port)
{
    // Held across the drop, which would start our own attempt first; from
    // then on the attempt below is ours like any other, and when it fails
    // the next retry tick decides again.
    userTakesOver();
    if (connected())
        m_network->disconnect();
    releaseUser();
    co_return co_await attempt(host, port, host);
}

void VeltoDiscovery::userTakesOver()
{
    m_userHolds = true;
    m_userAttempt = 0;
    // A connect that never begins an attempt does not hold for long.
    m_userTimer->start(kAckWait, false);
}

void VeltoDiscovery::releaseUser()
{
    m_userHolds = false;
    m_userAttempt = 0;
    m_userTimer->stop();
}

void VeltoDiscovery::onUserAttemptStarted(quint64 attempt)
{
    m_userHolds = true;
    m_userAttempt = attempt;
    // Held while it resolves: its lookups end it one way or the other.
    m_userTimer->stop();
    // Whatever it reaches, it is not the device discovery last connected to.
    m_rememberedLabel.clear();
    m_rememberedHost.clear();
    m_rememberedPort = 0;
}

void VeltoDiscovery::onUserAttemptFailed(quint64 attempt)
{
    // The field shows the error; the search goes on at the next tick.
    if (m_userHolds && attempt == m_userAttempt)
        releaseUser();
}

void VeltoDiscovery::onSocketBound(quint64 attempt)
{
    // A device that does not answer the user's "/sync" in the time we give
    // our own does not keep the search off the link.
    if (m_userHolds && m_userAttempt != 0 && attempt == m_userAttempt)
        m_userTimer->start(kAckWait, false);
}

void VeltoDiscovery::onDropped()
{
    // Runs before onNetworkChanged, so the search that follows the drop
    // reconnects. The drop the user's own connect makes on its way (no
    // attempt yet) keeps the hold.
    if (m_userHolds && m_userAttempt != 0)
        releaseUser();
}

// Link changes.

void VeltoDiscovery::onNetworkChanged()
{
    const bool now = connected();
    if (now && !m_wasConnected) {
        // The user's connection stands; its drop starts the search again.
        releaseUser();
        cancelTimeout();
        stopRetry();
        const bool known = std::any_of(m_devices.begin(), m_devices.end(),
                                       [&](const NetworkAddress& d) { return d.host == m_rememberedHost; });
        if (!known)
            restartBrowse();
    }
    if (!now && m_wasConnected && !m_demoMode) {
        restartTimeout();
        startRetry();
    }
    m_wasConnected = now;
    emit changed();
}

// Search control.

void VeltoDiscovery::rescan()
{
    if (m_demoMode)
        return;
    releaseUser();
    restartTimeout();
    startBrowse();
    startRetry();
}

void VeltoDiscovery::enterDemoMode()
{
    if (m_demoMode)
        return;
    m_demoMode = true;
    cancelTimeout();
    stopRetry();
    stopBrowse();
    emit changed();
}

void VeltoDiscovery::exitDemoMode()
{
    if (!m_demoMode)
        return;
    m_demoMode = false;
    if (!connected()) {
        restartTimeout();
        startBrowse();
        startRetry();
    }
    emit changed();
}

} // namespace velto

#include "discovery.moc"
