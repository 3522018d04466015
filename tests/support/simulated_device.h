#pragma once

// The program's root over a link to the in-process device simulator: built
// unconnected, connected on request, optionally on a fake clock. Suites add
// their own controls to `root` (or to showColumn()) and talk to `sim`.
// Suites of the link alone, or without a window, take SimulatedLink.
#include "app/link/network.h"
#include "app/shell/app_root.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"

#include <QSize>
#include <QStringList>

#include <memory>

class QVBoxLayout;

namespace velto::test {

// The simulator and a link to it, without a root: no widget is made, so a
// suite without a QApplication can hold it.
struct SimulatedLink {
    // What runs on the fake clock in `clock`; with Off there is none.
    enum class FakeTime {
        Off,
        // Made and handed to nothing: the test gives it to what it drives.
        Kept,
        // The link's timers (handshake, keep-alive, watchdog, send queue)
        // on it; the controls under a root stay on real time.
        Link,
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

    SimulatedLink();
    explicit SimulatedLink(Options options);

    std::shared_ptr<FakeClock> clock;
    sim::DeviceSim sim;
    Network network;

    // Starts the simulator and connects the link to it, waiting for the
    // handshake. Sets are not echoed back unless asked, so that what a
    // control shows comes only from values the test pushes. On the link's
    // fake clock the handshake is answered without moving it.
    [[nodiscard]] bool connect(bool echoSets = false);
    // Drops the link, waits until it is down and connects again to the same
    // simulator.
    [[nodiscard]] bool reconnect();

    // The type tags of what arrived on `address`, in order.
    [[nodiscard]] QStringList tagsOn(const QString& address) const;

private:
    bool attach();
};

struct SimulatedDevice : SimulatedLink {
    SimulatedDevice();
    explicit SimulatedDevice(Options options);

    AppRoot root;

    // Gives the root a column for the controls under test and shows it at
    // `size`.
    QVBoxLayout* showColumn(QSize size);
};

} // namespace velto::test
