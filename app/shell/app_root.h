#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace velto {

class LightingSettings;
class Network;
class NetworkClock;
class SharedObjects;
class VeltoDiscovery;

// The root of the interface: it holds the shared objects that every widget
// below can look up through `SharedObjects`. The link is handed in and outlives the root; discovery
// is made at once, the lighting at its first use. The controls' timers run
// on `clock`, the event loop's when none is given.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    explicit AppRoot(Network* network, QWidget* parent = nullptr, std::shared_ptr<NetworkClock> clock = {});
    ~AppRoot() override;

    Network* network() const { return m_network; }
    VeltoDiscovery* discovery() const { return m_discovery; }
    LightingSettings* lighting();

    // The screen under the shared objects, filling the root.
    void setContent(QWidget* content);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void watchWindow();
    void holdFocusIfNone();

    Network* m_network;
    VeltoDiscovery* m_discovery;
    SharedObjects* m_shared;
    QPointer<QWidget> m_window;
};

} // namespace velto
