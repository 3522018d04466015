#pragma once

// Whether a link on loopback has anything in flight. A fixture that moves a
// fake clock on once "nothing happened for a moment" must not do so while a
// datagram waits to be read: on a loaded machine the loop can be held past
// that moment, and jumping then times out a request whose reply is here.
#include "app/link/network_socket.h"
#include "tests/support/device_sim.h"

#include <QPointer>

namespace velto::test {

class LoopbackWatch {
public:
    // For NetworkServices: UDP sockets, the last one made remembered.
    DatagramSocketFactory factory();
    // Runs the loop a few turns; true when neither side has a datagram waiting.
    bool quiet(const sim::DeviceSim& sim) const;

private:
    QPointer<DatagramSocket> m_socket;
};

} // namespace velto::test
