#include "app/link/discovery.h"

#include "app/link/network.h"

namespace velto {

VeltoDiscovery::VeltoDiscovery(Network* network, QObject* parent)
    : QObject(parent)
    , m_network(network)
{
}

VeltoDiscovery::~VeltoDiscovery() = default;

} // namespace velto
