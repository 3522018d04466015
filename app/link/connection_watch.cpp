/*
 * Follows one link at a time and turns its general change signal into a report of each rise from
 * unconnected to connected, by remembering the last state seen.
 */
#include "app/link/connection_watch.h"

#include "app/link/network.h"
#include "app/link/shared_objects.h"

#include <utility>

namespace velto {

ConnectionWatch::ConnectionWatch(const QWidget* owner, Handlers handlers)
    : m_owner(owner)
    , m_handlers(std::move(handlers))
{
}

ConnectionWatch::~ConnectionWatch()
{
    // The connection's context is the owner, which may outlive this watch, while the lambda
    // captures the watch itself.
    QObject::disconnect(m_connection);
}

void ConnectionWatch::attach()
{
    Network* network = SharedObjects::find<Network>(m_owner);
    // Repeated calls that find the same link report nothing again.
    if (network == m_network)
        return;
    QObject::disconnect(m_connection);
    m_network = network;
    m_wasConnected = network && network->isConnected();
    if (network)
        m_connection = QObject::connect(network, &Network::changed, m_owner, [this] { onChanged(); });
    if (m_handlers.attached)
        m_handlers.attached(network);
    if (m_wasConnected && m_handlers.connected)
        m_handlers.connected();
}

void ConnectionWatch::onChanged()
{
    const bool connected = m_network && m_network->isConnected();
    const bool rose = connected && !m_wasConnected;
    // Stored before the handlers run, so a change they cause is not taken for a second rise.
    m_wasConnected = connected;
    if (rose && m_handlers.connected)
        m_handlers.connected();
    if (m_handlers.changed)
        m_handlers.changed();
}

} // namespace velto
