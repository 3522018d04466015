#pragma once

// The program's root over a link to the in-process device simulator, as the
// control suites use it: built unconnected, connected on request.
#include "app/link/network.h"
#include "app/shell/app_root.h"
#include "tests/support/device_sim.h"

#include <QSize>
#include <QStringList>

class QVBoxLayout;

namespace velto::test {

struct SimulatedDevice {
    sim::DeviceSim sim;
    Network network;
    AppRoot root{&network};

    // Starts the simulator and connects the link to it, waiting up to 2 s
    // for the handshake. Sets are not echoed back unless asked, so that what
    // a control shows comes only from values the test pushes.
    [[nodiscard]] bool connect(bool echoSets = false);

    // Gives the root a column for the controls under test and shows it at
    // `size`.
    QVBoxLayout* showColumn(QSize size);

    // The type tags of what arrived on `address`, in order.
    [[nodiscard]] QStringList tagsOn(const QString& address) const;
};

} // namespace velto::test
