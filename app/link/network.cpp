#include "app/link/network.h"

namespace velto {

struct Network::Attempt {};

Network::Network(QObject* parent)
    : Network(NetworkServices{}, parent)
{
}

Network::Network(NetworkServices services, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(services.clock))
    , m_resolver(std::move(services.resolver))
    , m_socketFactory(std::move(services.socketFactory))
{
}

Network::~Network() = default;

QCoro::Task<ConnectResult> Network::connect(const QString&, int, bool)
{
    co_return ConnectResult{};
}

void Network::disconnect() {}
void Network::suppressTimeoutsFor(std::chrono::milliseconds) {}
bool Network::isConnected() const { return m_socket && m_remoteAddress && m_remotePort && m_acknowledged; }
bool Network::isConnecting() const { return m_userConnecting && m_socket && !m_acknowledged; }
quint16 Network::localPort() const { return m_socket ? m_socket->localPort() : 0; }
bool Network::sendOscMessage(const QString&, const OscArgs&, bool) { return false; }
void Network::sendOscBundle(const QList<OscMessage>&) {}

} // namespace velto
