#pragma once

#include <QObject>

namespace velto {

// The one link to the device.
class Network : public QObject {
    Q_OBJECT
public:
    explicit Network(QObject* parent = nullptr);
    ~Network() override;

    bool isConnected() const { return false; }
    bool isConnecting() const { return false; }

signals:
    void changed();
};

} // namespace velto
