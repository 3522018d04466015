#include "tests/support/simulated_device.h"

#include <QCoro/QCoroTask>
#include <QTest>

namespace velto::test {

bool SimulatedDevice::connect(bool echoSets)
{
    if (!sim.start())
        return false;
    sim.setEchoSets(echoSets);
    if (!QCoro::waitFor(network.connect(QStringLiteral("127.0.0.1"), sim.port())).ok())
        return false;
    return QTest::qWaitFor([this] { return network.isConnected(); }, 2000);
}

QStringList SimulatedDevice::tagsOn(const QString& address) const
{
    QStringList tags;
    for (const auto& m : sim.receivedOn(address))
        tags << m.typeTags;
    return tags;
}

} // namespace velto::test
