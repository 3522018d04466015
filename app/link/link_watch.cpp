/*
 * Runs three repeating timers on one clock. start() sets off the handshake and the watchdog, and
 * an acknowledgement swaps the handshake for the keep-alive; both send through the same callback.
 * The watchdog measures the time since the device was last heard and calls the drop callback when
 * it is too long.
 */
#include "app/link/link_watch.h"

#include "app/link/debug_log.h"
#include "app/link/network_common.h"
#include "engine/error_guard.h"

namespace velto {

using namespace std::chrono_literals;

namespace {

constexpr auto kHandshakeInterval = 1s;
constexpr auto kWatchdogInterval = 1s;
constexpr auto kKeepAliveInterval = 3s;
constexpr qint64 kSilenceLimitSeconds = 10;

} // namespace

LinkWatch::LinkWatch(NetworkClock& clock, std::function<void()> sendAck, std::function<void()> silent)
    : m_clock(clock)
    , m_sendAck(std::move(sendAck))
    , m_silent(std::move(silent))
    , m_handshake(clock.createTimer([this] { onHandshakeTick(); }))
    , m_keepAlive(clock.createTimer([this] { onKeepAliveTick(); }))
    , m_watchdog(clock.createTimer([this] { onWatchdogTick(); }))
{
}

void LinkWatch::start()
{
    // Counted afresh, so silence on an earlier link cannot drop this one.
    m_lastHeard = m_clock.now();
    m_handshake->start(kHandshakeInterval, true);
    m_watchdog->start(kWatchdogInterval, true);
}

void LinkWatch::stop()
{
    m_handshake->stop();
    m_watchdog->stop();
    m_keepAlive->stop();
}

void LinkWatch::acknowledged()
{
    m_handshake->stop();
    // Restarted by every device "/ack", so ours follows 3 s after theirs.
    m_keepAlive->start(kKeepAliveInterval, true);
}

void LinkWatch::bearSilenceFor(std::chrono::milliseconds duration)
{
    // Replaces an earlier deadline, even a later one, and outlasts stop() and start().
    m_bearUntil = m_clock.now() + duration;
}

void LinkWatch::onHandshakeTick()
{
    try {
        m_sendAck();
    } catch (...) {
        // Only logged: the timer repeats, so the next second tries again.
        debugPrint(QStringLiteral("Handshake /ack failed: %1\n%2")
                       .arg(network_detail::errorText(std::current_exception()), engine::currentStackTrace()));
    }
}

void LinkWatch::onKeepAliveTick()
{
    // Nothing here may unwind into the timer; whatever it is, the guard
    // prints it.
    try {
        m_sendAck();
    } catch (...) {
        engine::reportZoneError(std::current_exception());
    }
}

void LinkWatch::onWatchdogTick()
{
    const Time now = m_clock.now();
    if (m_bearUntil && now < *m_bearUntil)
        return;
    if (!m_lastHeard)
        return;
    // Cut to whole seconds: 10.9 s gives 10, which is not over the limit, so the drop comes at the
    // first tick from 11 s on.
    const qint64 seconds = (now - *m_lastHeard).count() / 1'000'000;
    if (seconds > kSilenceLimitSeconds) {
        debugPrint(QStringLiteral("No msg received in 10s; disconnecting"));
        m_silent();
    }
}

} // namespace velto
