#pragma once

// Pushes a value from the simulator and waits until the link has stored it
// in the registry (a value equal to the last one counts too).
#include "app/link/osc_registry.h"
#include "tests/support/device_sim.h"

#include <QObject>
#include <QTest>

namespace velto::test {

[[nodiscard]] inline bool pushAndWait(sim::DeviceSim& sim, const QString& address, const QVariantList& args)
{
    OscParam& param = OscRegistry::instance().registerAddress(address);
    bool seen = false;
    const auto c = QObject::connect(param.valueNotifier(), &OscValueNotifier::changed, [&seen] { seen = true; });
    sim.push(address, args);
    const bool ok = QTest::qWaitFor([&seen] { return seen; }, 2000);
    QObject::disconnect(c);
    return ok;
}

} // namespace velto::test
