#include "tests/support/shell_window.h"

#include "app/link/request_queue.h"
#include "app/shell/my_home_page.h"
#include "app/shell/my_app.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace velto::test {

ShellWindow::ShellWindow(bool fakeTime)
    : clock(fakeTime ? std::make_shared<FakeClock>() : nullptr)
    , network(NetworkServices{clock, nullptr, watch.factory()})
{
    // Send 1 polls its 3D LUT's state when shown; a device without one
    // answers so. Left unanswered, the poll would still wait for its reply
    // when a short test ends.
    sim.addHandler(QStringLiteral("/send/1/color/lut3d/status"), [](sim::DeviceSim& device, const sim::SimMessage& m) {
        device.reply(m, m.address, {0, QString()});
        return true;
    });
}

ShellWindow::~ShellWindow()
{
    // A test's own listeners on the simulator capture its locals, which are
    // gone by now: the replies heard below are the window's alone.
    QObject::disconnect(&sim, &sim::DeviceSim::messageReceived, nullptr, nullptr);
    // Replies still on their way settle the requests waiting for them: on
    // a loaded machine a test can end before they arrive, and a request
    // left waiting when the process ends is a leak to the sanitizer.
    if (started && !clock) {
        int heard = -1;
        QElapsedTimer quiet;
        (void)QTest::qWaitFor(
            [&] {
                if (sim.datagramCount() != heard) {
                    heard = sim.datagramCount();
                    quiet.restart();
                }
                return quiet.elapsed() >= 100;
            },
            2000);
    }
    // A request that went out after that (the page's first poll, late on a
    // loaded machine) ends with its reply or its time-out, not with the
    // process.
    const auto idle = [] { return RequestQueue::instance().isIdle(); };
    if (started && clock)
        (void)drive(idle, std::chrono::minutes(1));
    else if (started)
        (void)QTest::qWaitFor(idle, 15000);
    network.disconnect();
}

bool ShellWindow::drive(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    if (!clock)
        return QTest::qWaitFor(done, 60000);
    const auto startedAt = clock->now();
    while (!done()) {
        if (clock->now() - startedAt > limit)
            return false;
        const int before = sim.datagramCount();
        if (QTest::qWaitFor([&] { return done() || sim.datagramCount() != before; }, 30) || !watch.quiet(sim))
            continue;
        clock->advance(std::chrono::milliseconds(250));
    }
    return true;
}

void ShellWindow::advance(std::chrono::milliseconds total)
{
    using std::chrono::milliseconds;
    for (milliseconds passed{0}; passed < total; passed += milliseconds(100)) {
        if (clock)
            clock->advance(std::min(milliseconds(100), total - passed));
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

bool ShellWindow::build()
{
    if (home)
        return true;
    applyAppTheme();
    root.setContent(new MyApp(&root));
    home = root.findChild<MyHomePage*>();
    return home != nullptr;
}

bool ShellWindow::show(int pageIndex, QSize size)
{
    if (!build())
        return false;
    root.resize(size);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root))
        return false;
    home->select(pageIndex);
    return true;
}

bool ShellWindow::connect()
{
    if (!started && !sim.start())
        return false;
    started = true;
    sim.setEchoSets(true);
    if (!QCoro::waitFor(network.connect(QStringLiteral("127.0.0.1"), sim.port())).ok())
        return false;
    return drive([this] { return network.isConnected(); }, std::chrono::seconds(10));
}

QWidget* ShellWindow::page(int index) const
{
    return home ? home->page(index) : nullptr;
}

QImage ShellWindow::onScreen() const
{
    // The offscreen platform grabs a window from its back buffer.
    QScreen* screen = root.windowHandle() ? root.windowHandle()->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(root.winId()).toImage();
}

QRect ShellWindow::onScreenRect(const QWidget* widget) const
{
    const qreal dpr = root.devicePixelRatioF();
    const QRect r(widget->mapTo(&root, QPoint(0, 0)), widget->size());
    return QRect((r.topLeft() * dpr), r.size() * dpr);
}

} // namespace velto::test
