// The shell fixture's own teardown: what the shell suites rely on when a
// test ends with a request still on its way.
#include "app/link/request_queue.h"
#include "tests/support/shell_window.h"

#include <QTest>
#include <QTimer>

#include <optional>

using velto::RequestQueue;
using velto::sim::DeviceSim;
using velto::sim::SimMessage;
using velto::test::ShellWindow;

class ShellWindowTest : public QObject {
    Q_OBJECT

private slots:
    void settlesWithoutTheTestsListeners();
};

void ShellWindowTest::settlesWithoutTheTestsListeners()
{
    // A test listens to the simulator with a lambda over its locals, which
    // stand after the window and so are gone before it. A request left
    // waiting makes the window run the link on while it settles: every
    // keep-alive it hears then must reach none of those listeners.
    int heardOnTheWay = 0;
    int heardAfterTheEnd = 0;
    bool ended = false;
    std::optional<RequestQueue::Turn> waiting;
    QObject releaser;
    {
        ShellWindow w(true);
        QVERIFY(w.show(0));
        QVERIFY(w.connect());
        QVERIFY(w.drive([] { return RequestQueue::instance().isIdle(); }, std::chrono::seconds(10)));
        QObject::connect(&w.sim, &DeviceSim::messageReceived, &w.sim, [&](const SimMessage&) {
            ++(ended ? heardAfterTheEnd : heardOnTheWay);
        });
        w.advance(std::chrono::seconds(2));
        waiting.emplace(RequestQueue::instance());
        QTimer::singleShot(1000, &releaser, [&] { waiting.reset(); });
        ended = true;
    }
    QVERIFY(!waiting);
    QVERIFY(heardOnTheWay > 0);
    QCOMPARE(heardAfterTheEnd, 0);
}

QTEST_MAIN(ShellWindowTest)
#include "tst_shell_window.moc"
