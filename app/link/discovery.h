#pragma once

#include <QObject>

namespace velto {

class Network;

// Finds the device and makes the link connect to it.
class VeltoDiscovery : public QObject {
    Q_OBJECT
public:
    explicit VeltoDiscovery(Network* network, QObject* parent = nullptr);
    ~VeltoDiscovery() override;

    Network* network() const { return m_network; }
    bool demoMode() const { return false; }

signals:
    void changed();

private:
    Network* m_network;
};

} // namespace velto
