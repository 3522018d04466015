#pragma once

// Stand-ins for discovery's surroundings, for tests and the gallery: a
// browser whose services are set by hand, and a clock that moves only when
// told to.
#include "app/link/discovery_browser.h"
#include "app/link/network_clock.h"

#include <QList>

#include <chrono>
#include <map>
#include <memory>

namespace velto {

class StandInServiceBrowser : public ServiceBrowser {
    Q_OBJECT
public:
    using ServiceBrowser::ServiceBrowser;

    QCoro::Task<std::optional<Handle>> startBrowse(QString serviceType) override;
    QCoro::Task<> stopBrowse(Handle handle) override;
    QList<DiscoveredService> services(Handle handle) const override;

    // What every running browse lists from now on; each is told at once.
    void setServices(const QList<DiscoveredService>& services);
    // While set, starting a browse fails.
    void setFailStart(bool fail) { m_failStart = fail; }

    bool isBrowsing() const { return m_running != 0; }
    int startCount() const { return m_starts; }
    int stopCount() const { return m_stops; }
    QString lastServiceType() const { return m_lastType; }

private:
    QList<DiscoveredService> m_services;
    Handle m_next = 1;
    Handle m_running = 0;
    int m_starts = 0;
    int m_stops = 0;
    bool m_failStart = false;
    QString m_lastType;
};

class DiscoveryManualClock : public NetworkClock {
public:
    DiscoveryManualClock();
    ~DiscoveryManualClock() override;

    std::chrono::microseconds now() const override { return m_now; }
    std::unique_ptr<NetworkTimer> createTimer(std::function<void()> onTimeout) override;

    // Moves time on, firing each due timer at its own time, in order.
    void advance(std::chrono::microseconds by);

    struct Slot;

private:
    std::chrono::microseconds m_now{1'000'000'000};
    std::shared_ptr<std::map<int, std::shared_ptr<Slot>>> m_slots;
    int m_nextId = 1;
};

} // namespace velto
