#include "tests/support/flash_link.h"

#include "app/link/osc_registry.h"
#include "tests/support/socket_wait.h"

#include <QCoreApplication>
#include <QTest>

using namespace std::chrono_literals;

namespace velto::test {

FlashLink::FlashLink()
    : clock(std::make_shared<FakeClock>())
    , network(NetworkServices{clock, nullptr, watch.factory()})
{
    network.setAutoReconnect(false);
    flash = sim::installFlashHandlers(sim);
}

FlashLink::~FlashLink()
{
    // Let tasks still waiting run out before the link goes.
    network.disconnect();
}

bool FlashLink::connect()
{
    if (!sim.start())
        return false;
    auto task = network.connect(QStringLiteral("127.0.0.1"), sim.port());
    if (!waitOnSocket([this] { return network.isConnected(); }))
        return false;
    sim.clearReceived();
    return true;
}

bool FlashLink::drive(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto startedAt = clock->now();
    while (!done()) {
        if (clock->now() - startedAt > limit)
            return false;
        const int before = sim.datagramCount();
        if (QTest::qWaitFor([&] { return done() || sim.datagramCount() != before; }, 30) || !watch.quiet(sim))
            continue;
        // Quiet: nothing happens before the next timer, so time jumps there
        // (a lost datagram costs one quiet moment, not one per 250 ms).
        const auto due = clock->nextDue();
        const auto step = due && *due > clock->now() ? *due - clock->now() : std::chrono::microseconds(250ms);
        clock->advance(std::min<std::chrono::microseconds>(step, limit - (clock->now() - startedAt) + 1us));
    }
    return true;
}

void FlashLink::advance(std::chrono::milliseconds total)
{
    for (auto passed = 0ms; passed < total; passed += 250ms) {
        clock->advance(std::min<std::chrono::milliseconds>(250ms, total - passed));
        pump();
    }
}

void FlashLink::pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // Until neither end has a datagram waiting; a caller's own condition
    // fails if that never comes.
    (void)waitOnSocket([this] { return watch.quiet(sim); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool FlashLink::waitForRequests(const QString& address, int count)
{
    return waitOnSocket([&] { return sim.receivedOn(address).size() >= count; });
}

int FlashLink::listenersOn(const QString& address)
{
    const OscParam* param = OscRegistry::instance().allParams().find(address);
    return param ? int(param->listeners().size()) : 0;
}

} // namespace velto::test
