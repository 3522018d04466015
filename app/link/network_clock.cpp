#include "app/link/network_clock.h"

#include "engine/error_guard.h"

#include <QTimer>

namespace velto {
namespace {

class QtNetworkTimer final : public NetworkTimer {
public:
    explicit QtNetworkTimer(std::function<void()> onTimeout)
    {
        // Coarse timers may fire 5 % early or late; the flush and the
        // handshake are meant to the millisecond.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [f = std::move(onTimeout)] { engine::guarded(f); });
    }

    void start(std::chrono::microseconds interval, bool periodic) override
    {
        // Rounded up, so a wait never ends before its interval.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(interval, std::chrono::microseconds(0)));
        m_timer.setSingleShot(!periodic);
        m_timer.start(ms);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemNetworkClock final : public NetworkClock {
public:
    std::chrono::microseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    std::unique_ptr<NetworkTimer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<QtNetworkTimer>(std::move(onTimeout));
    }
};

} // namespace

std::shared_ptr<NetworkClock> systemNetworkClock()
{
    static const auto clock = std::make_shared<SystemNetworkClock>();
    return clock;
}

} // namespace velto
