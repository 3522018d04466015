#pragma once

// The program's root over a link to the in-process device simulator: built
// unconnected, connected on request, optionally on a fake clock. Suites add
// their own controls to `root` (or to showColumn()) and talk to `sim`.
#include "app/link/network.h"
#include "app/shell/app_root.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"

#include <QSize>
#include <QStringList>

#include <memory>

class QVBoxLayout;

namespace velto::test {

struct SimulatedDevice {
    // What runs on the fake clock in `clock`; with Off there is none.
    enum class FakeTime {
        Off,
        // Made and handed to nothing: the test gives it to what it drives.
        Kept,
        // The controls' timers under the root too; the link stays on real
        // time, as the simulator answers on it.
        Root,
    };
    struct Options {
        FakeTime time = FakeTime::Off;
        // Off for suites that drop the link themselves and expect it to stay
        // down.
        bool autoReconnect = true;
    };

    SimulatedDevice();
    explicit SimulatedDevice(Options options);

    std::shared_ptr<FakeClock> clock;
    sim::DeviceSim sim;
    Network network;
    AppRoot root;

    // Starts the simulator and connects the link to it, waiting for the
    // handshake. Sets are not echoed back unless asked, so that what a
    // control shows comes only from values the test pushes.
    [[nodiscard]] bool connect(bool echoSets = false);
    // Drops the link, waits until it is down and connects again to the same
    // simulator.
    [[nodiscard]] bool reconnect();

    // Gives the root a column for the controls under test and shows it at
    // `size`.
    QVBoxLayout* showColumn(QSize size);

    // The type tags of what arrived on `address`, in order.
    [[nodiscard]] QStringList tagsOn(const QString& address) const;
};

} // namespace velto::test
