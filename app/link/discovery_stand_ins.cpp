/*
 * Answers browses and runs timers from memory, with no network and no real time. The clock and its
 * timers share Slot objects: a timer arms or stops its slot, advance() finds the due ones in the
 * clock's map and runs their callbacks, and a timer's destructor takes its slot out of the map.
 * Timers read the time through a plain pointer into the clock, so none may be started once the
 * clock is gone.
 */
#include "app/link/discovery_stand_ins.h"


namespace velto {

QCoro::Task<std::optional<ServiceBrowser::Handle>> StandInServiceBrowser::startBrowse(QString serviceType)
{
    // Failed starts are counted too.
    ++m_starts;
    m_lastType = serviceType;
    if (m_failStart)
        co_return std::nullopt;
    // A second start replaces the running handle, and the earlier one then lists nothing.
    m_running = m_next++;
    co_return m_running;
}

QCoro::Task<> StandInServiceBrowser::stopBrowse(Handle handle)
{
    ++m_stops;
    if (handle == m_running)
        m_running = 0;
    co_return;
}

QList<DiscoveredService> StandInServiceBrowser::services(Handle handle) const
{
    // The second test matters for handle 0, which equals m_running while nothing is browsing.
    return handle == m_running && m_running ? m_services : QList<DiscoveredService>{};
}

void StandInServiceBrowser::setServices(const QList<DiscoveredService>& services)
{
    // Kept even with no browse running, so that a later one lists it.
    m_services = services;
    if (m_running)
        emit servicesChanged(m_running);
}

struct DiscoveryManualClock::Slot {
    std::function<void()> onTimeout;
    bool active = false;
    bool periodic = false;
    std::chrono::microseconds interval{0};
    std::chrono::microseconds due{0};
};

namespace {

class ManualTimer final : public NetworkTimer {
public:
    ManualTimer(const std::chrono::microseconds* now, std::shared_ptr<DiscoveryManualClock::Slot> slot,
                std::function<void()> onRelease)
        : m_now(now)
        , m_slot(std::move(slot))
        , m_onRelease(std::move(onRelease))
    {
    }
    ~ManualTimer() override { m_onRelease(); }

    void start(std::chrono::microseconds interval, bool periodic) override
    {
        m_slot->active = true;
        m_slot->periodic = periodic;
        m_slot->interval = interval;
        // Starting an active timer again moves its due time, counted from the present.
        m_slot->due = *m_now + interval;
    }
    void stop() override { m_slot->active = false; }
    bool isActive() const override { return m_slot->active; }

private:
    const std::chrono::microseconds* m_now;
    std::shared_ptr<DiscoveryManualClock::Slot> m_slot;
    std::function<void()> m_onRelease;
};

} // namespace

DiscoveryManualClock::DiscoveryManualClock()
    : m_slots(std::make_shared<std::map<int, std::shared_ptr<Slot>>>())
{
}

DiscoveryManualClock::~DiscoveryManualClock() = default;

std::unique_ptr<NetworkTimer> DiscoveryManualClock::createTimer(std::function<void()> onTimeout)
{
    const int id = m_nextId++;
    auto slot = std::make_shared<Slot>();
    slot->onTimeout = std::move(onTimeout);
    m_slots->emplace(id, slot);
    // Held weakly, so a timer destroyed after its clock finds no map and does nothing.
    std::weak_ptr<std::map<int, std::shared_ptr<Slot>>> registry = m_slots;
    return std::make_unique<ManualTimer>(&m_now, slot, [registry, id] {
        if (auto r = registry.lock())
            r->erase(id);
    });
}

// The map is scanned afresh each round because a callback may start, stop or destroy timers. A
// 1500 ms periodic timer started just before advancing by 4000 ms fires at 1500 and 3000, and is
// next due at 4500.
void DiscoveryManualClock::advance(std::chrono::microseconds by)
{
    const auto end = m_now + by;
    for (;;) {
        // The earliest due timer; ties go to the one made first.
        std::shared_ptr<Slot> next;
        for (const auto& [id, slot] : *m_slots) {
            if (slot->active && slot->due <= end && (!next || slot->due < next->due))
                next = slot;
        }
        if (!next)
            break;
        m_now = next->due;
        // Rearmed before the callback, so a stop or restart made inside it holds. The minimum step
        // of 1 µs keeps a zero interval from looping forever.
        if (next->periodic)
            next->due += std::max(next->interval, std::chrono::microseconds(1));
        else
            next->active = false;
        // The callback may destroy its own timer; the slot stays alive here.
        const auto callback = next->onTimeout;
        callback();
    }
    m_now = end;
}

} // namespace velto
