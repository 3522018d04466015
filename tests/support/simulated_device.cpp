#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QVBoxLayout>

namespace velto::test {

namespace {

using FakeTime = SimulatedDevice::FakeTime;

std::shared_ptr<FakeClock> clockFor(FakeTime time)
{
    return time == FakeTime::Off ? nullptr : std::make_shared<FakeClock>();
}


} // namespace

SimulatedDevice::SimulatedDevice()
    : SimulatedDevice(Options{})
{
}

SimulatedDevice::SimulatedDevice(Options options)
    : clock(clockFor(options.time))
    , root(&network, nullptr, options.time == FakeTime::Root ? clock : nullptr)
{
    if (!options.autoReconnect)
        network.setAutoReconnect(false);
}

bool SimulatedDevice::connect(bool echoSets)
{
    if (!sim.start())
        return false;
    sim.setEchoSets(echoSets);
    if (!QCoro::waitFor(network.connect(QStringLiteral("127.0.0.1"), sim.port())).ok())
        return false;
    return test::waitOnSocket([this] { return network.isConnected(); });
}

bool SimulatedDevice::reconnect()
{
    network.disconnect();
    if (!test::waitOnSocket([this] { return !network.isConnected(); }))
        return false;
    if (!QCoro::waitFor(network.connect(QStringLiteral("127.0.0.1"), sim.port())).ok())
        return false;
    return test::waitOnSocket([this] { return network.isConnected(); });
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

QStringList SimulatedDevice::tagsOn(const QString& address) const
{
    QStringList tags;
    for (const auto& m : sim.receivedOn(address))
        tags << m.typeTags;
    return tags;
}

} // namespace velto::test
