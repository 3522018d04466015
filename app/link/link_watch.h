#pragma once

// Keeps the link alive and notices when it is not: "/ack" every second until
// the device answers (the handshake), then 3 s after each of the device's
// "/ack" (the keep-alive), and a drop after more than 10 s without a word
// from the device (the watchdog), unless told to bear with silence a while.
#include "app/link/network_clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velto {

class LinkWatch {
public:
    // `sendAck` sends our "/ack"; `silent` drops the link.
    LinkWatch(NetworkClock& clock, std::function<void()> sendAck, std::function<void()> silent);

    // A socket is bound: the handshake starts, and silence counts from now.
    void start();
    void stop();
    // Anything arrived from the device.
    void heard() { m_lastHeard = m_clock.now(); }
    // The device sent "/ack".
    void acknowledged();
    // Silence does not count until `duration` from now.
    void bearSilenceFor(std::chrono::milliseconds duration);

private:
    using Time = std::chrono::microseconds;

    void onHandshakeTick();
    void onKeepAliveTick();
    void onWatchdogTick();

    NetworkClock& m_clock;
    std::function<void()> m_sendAck;
    std::function<void()> m_silent;
    std::unique_ptr<NetworkTimer> m_handshake;
    std::unique_ptr<NetworkTimer> m_keepAlive;
    std::unique_ptr<NetworkTimer> m_watchdog;
    std::optional<Time> m_lastHeard;
    std::optional<Time> m_bearUntil;
};

} // namespace velto
