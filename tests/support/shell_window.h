#pragma once

// The program's window as its entry builds it (the theme, the root, the
// shell with every destination's page), shown on a page, over a link to the
// in-process simulator that connects only when asked, so that what the
// device says arrives after the window is up.
#include "app/link/network.h"
#include "app/shell/app_root.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_watch.h"

#include <QImage>
#include <QSize>

#include <chrono>
#include <functional>
#include <memory>

namespace velto {
class MyHomePage;
}

namespace velto::test {

struct ShellWindow {
    // With `fakeTime` the link runs on a fake clock that drive() and
    // advance() move; otherwise on real time.
    explicit ShellWindow(bool fakeTime = false);
    ~ShellWindow();

    std::shared_ptr<FakeClock> clock;
    sim::DeviceSim sim;
    // Before the link, which makes its socket through it.
    LoopbackWatch watch;
    Network network;
    AppRoot root{&network};
    MyHomePage* home = nullptr;
    bool started = false;

    // Builds the window's content as the entry does, not shown yet; once.
    [[nodiscard]] bool build();
    // Builds and shows the window at `size` on the page at `pageIndex`, and
    // waits until it is on screen.
    [[nodiscard]] bool show(int pageIndex, QSize size = {1200, 800});
    // Starts the simulator (sets echoed, as the device does) and connects,
    // waiting up to 5 s for the handshake.
    [[nodiscard]] bool connect();

    // Runs the loop until `done`: on fake time, moving it on by 250 ms
    // whenever the device heard nothing new for a moment, up to `limit`;
    // on real time, for up to a minute.
    [[nodiscard]] bool drive(const std::function<bool()>& done,
                             std::chrono::milliseconds limit = std::chrono::minutes(10));
    // Lets `total` of fake time pass in steps of 100 ms, the loop running
    // after each.
    void advance(std::chrono::milliseconds total);

    // The page at `index`.
    QWidget* page(int index) const;
    // What the window's back buffer holds now: the pixels on screen, not a
    // fresh rendering of the widgets.
    QImage onScreen() const;
    // `widget`'s rectangle in what onScreen() gives.
    QRect onScreenRect(const QWidget* widget) const;
};

} // namespace velto::test
