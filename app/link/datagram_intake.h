#pragma once

// The link's way in: reads what waits on the socket, up to 64 datagrams a
// pass with the rest in the next turn of the loop, hears only the connected
// device (others are reported at most once a second), reads each message or
// bundle in place and hands the values to the registry.
#include "app/link/link_peer.h"
#include "app/link/link_watch.h"
#include "app/link/network_clock.h"
#include "app/formats/osc_codec.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velto {

class DatagramIntake {
public:
    // Every message from the device tells `watch` it was heard; its "/ack"
    // goes to `acknowledged` instead of the registry.
    DatagramIntake(LinkPeer& peer, NetworkClock& clock, LinkWatch& watch, std::function<void()> acknowledged);

    // The socket has datagrams waiting. Not the bound one: they are read and
    // dropped.
    void onReadable(DatagramSocket* socket);
    // A pass left for the next turn is not needed any more.
    void stop();

private:
    using Time = std::chrono::microseconds;

    void drain(DatagramSocket* socket);
    void reportStranger(const ReceivedDatagram& datagram);
    void handleDatagram(DatagramSocket* socket, const ReceivedDatagram& datagram);
    void handleBundle(DatagramSocket* socket, const ReceivedDatagram& datagram);
    void handleMessage(const OscMessageView& message);

    LinkPeer& m_peer;
    NetworkClock& m_clock;
    LinkWatch& m_watch;
    std::function<void()> m_acknowledged;
    std::unique_ptr<NetworkTimer> m_nextPass;
    // The storage the drain reads datagrams into, kept between passes.
    std::unique_ptr<ReceivedDatagram> m_spare;
    std::optional<Time> m_lastStrangerLine;
    int m_strangersSinceLine = 0;
};

} // namespace velto
