/*
 * Ties the in-process simulator, the network link and, for SimulatedDevice, the program's root to
 * the clock the options choose. Both connect() and reconnect() end in attach(), which succeeds
 * only once the link reports itself connected.
 */
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QVBoxLayout>

namespace velto::test {

namespace {

using FakeTime = SimulatedLink::FakeTime;

std::shared_ptr<FakeClock> clockFor(FakeTime time)
{
    return time == FakeTime::Off ? nullptr : std::make_shared<FakeClock>();
}

std::shared_ptr<NetworkClock> linkClockOf(FakeTime time, const std::shared_ptr<FakeClock>& clock)
{
    return time == FakeTime::Link ? clock : nullptr;
}

} // namespace

SimulatedLink::SimulatedLink()
    : SimulatedLink(Options{})
{
}

// The clock is declared before the network, so it already exists when the network's services are
// built from it.
SimulatedLink::SimulatedLink(Options options)
    : clock(clockFor(options.time))
    , network(NetworkServices{linkClockOf(options.time, clock), {}, {}})
{
    if (!options.autoReconnect)
        network.setAutoReconnect(false);
}

bool SimulatedLink::connect(bool echoSets)
{
    if (!sim.start())
        return false;
    sim.setEchoSets(echoSets);
    return attach();
}

bool SimulatedLink::reconnect()
{
    network.disconnect();
    // attach() ends by waiting for isConnected(), which a link that is not yet down would satisfy
    // at once.
    if (!test::waitOnSocket([this] { return !network.isConnected(); }))
        return false;
    return attach();
}

bool SimulatedLink::attach()
{
    // Held, not awaited: on a fake clock nothing would move it on. A literal
    // address binds at once.
    auto task = network.connect(QStringLiteral("127.0.0.1"), sim.port());
    // The order matters: a timeout returns before waitFor(), which would otherwise block on an
    // unfinished task. Once the task is ready, waitFor() only fetches its result.
    if (!test::waitOnSocket([&task] { return task.isReady(); }) || !QCoro::waitFor(task).ok())
        return false;
    return test::waitOnSocket([this] { return network.isConnected(); });
}

QStringList SimulatedLink::tagsOn(const QString& address) const
{
    QStringList tags;
    for (const auto& m : sim.receivedOn(address))
        tags << m.typeTags;
    return tags;
}

SimulatedDevice::SimulatedDevice()
    : SimulatedDevice(Options{})
{
}

SimulatedDevice::SimulatedDevice(Options options)
    : SimulatedLink(options)
    , root(&network, nullptr, options.time == FakeTime::Root ? clock : nullptr)
{
}

QVBoxLayout* SimulatedDevice::showColumn(QSize size)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    root.setContent(content);
    root.resize(size);
    root.show();
    return column;
}

} // namespace velto::test
