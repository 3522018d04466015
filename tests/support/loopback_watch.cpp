/*
 * Remembers the newest socket through a QPointer, which turns null once the socket's owner deletes
 * it; quiet() then asks the simulator alone.
 */
#include "tests/support/loopback_watch.h"

#include <QCoreApplication>

namespace velto::test {

DatagramSocketFactory LoopbackWatch::factory()
{
    // Captures this, so the watch must outlive the factory's use.
    return [this] {
        auto socket = createUdpDatagramSocket();
        m_socket = socket.get();
        return socket;
    };
}

bool LoopbackWatch::quiet(const sim::DeviceSim& sim) const
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return !sim.hasPendingDatagrams() && !(m_socket && m_socket->hasPendingDatagrams());
}

} // namespace velto::test
