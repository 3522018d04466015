#pragma once

// Pushes a value from the simulator and waits until the link has stored it
// in the registry (a value equal to the last one counts too); and round
// trips that let all traffic queued so far arrive both ways.
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "tests/support/device_sim.h"
#include "tests/support/socket_wait.h"

#include <QObject>
#include <QTest>

#include <algorithm>

namespace velto::test {

[[nodiscard]] inline bool pushAndWait(sim::DeviceSim& sim, const QString& address, const QVariantList& args)
{
    OscParam& param = OscRegistry::instance().registerAddress(address);
    bool seen = false;
    const auto c = QObject::connect(param.valueNotifier(), &OscValueNotifier::changed, [&seen] { seen = true; });
    sim.push(address, args);
    const bool ok = waitOnSocket([&seen] { return seen; });
    QObject::disconnect(c);
    return ok;
}

// Queues a marker behind everything the link holds, waits until the
// simulator has it, and has the simulator answer behind its own answers:
// once the marker is back, both directions are drained.
[[nodiscard]] inline bool roundTrip(sim::DeviceSim& sim, Network& network)
{
    const QString marker = QStringLiteral("/test/round_trip");
    const qsizetype before = sim.receivedOn(marker).size();
    if (!network.sendOscMessage(marker, {}, false))
        return false;
    if (!waitOnSocket([&] { return sim.receivedOn(marker).size() > before; }))
        return false;
    return pushAndWait(sim, marker, {int(before)});
}

// Like roundTrip, and the simulator's late answers (setDelayMs) are in too:
// the marker is answered behind every answer owed to what came before it.
[[nodiscard]] inline bool answered(sim::DeviceSim& sim, Network& network)
{
    static int markers = 0;
    const int n = ++markers;
    const QString& marker = sim::DeviceSim::kAnsweredMarker;
    OscParam& param = OscRegistry::instance().registerAddress(marker);
    if (!network.sendOscMessage(marker, {n}, false))
        return false;
    const auto heard = [&] {
        const QList<sim::SimMessage> got = sim.receivedOn(marker);
        return !got.isEmpty() && got.last().args == QVariantList{n};
    };
    return waitOnSocket(heard) && waitOnSocket([&param, n] { return param.value() == OscArgs{n}; });
}

// A round trip that holds only when the simulator heard nothing meanwhile
// but the marker and the link's keep-alives: nothing else was queued.
[[nodiscard]] inline bool nothingElseSent(sim::DeviceSim& sim, Network& network)
{
    const auto count = [&sim] {
        return std::count_if(sim.received().begin(), sim.received().end(), [](const sim::SimMessage& m) {
            return m.address != QLatin1String("/ack") && m.address != QLatin1String("/sync");
        });
    };
    const auto before = count();
    return roundTrip(sim, network) && count() == before + 1;
}

} // namespace velto::test
