// The event loop's timers behind the link's clock: a one-shot fires once, a
// periodic one until stopped, a restart replaces the running wait, a wait
// that follows one that ended early ends neither before nor long after its
// time, and a callback may stop or destroy its own timer or another one.
#include "app/link/network_clock.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Lets `span` pass on `clock`: a marker timer of its own, started now, fires
// behind every shot that falls due before it ends. Its length is matched by
// no wait under test, so it takes over none of theirs.
[[nodiscard]] bool passOn(velto::NetworkClock& clock, std::chrono::milliseconds span)
{
    bool passed = false;
    const auto marker = clock.createTimer([&passed] { passed = true; });
    marker->start(span, false);
    return QTest::qWaitFor([&passed] { return passed; }, int(span.count()) + 5000);
}

} // namespace

class NetworkClockTest : public QObject {
    Q_OBJECT
private slots:
    void firesAsStarted_data();
    void firesAsStarted();
    void restartReplacesTheWait();
    void callbackDestroysItsOwnTimer();
    void callbackDestroysAnotherDueTimer();
    void aWaitAfterOneEndedEarlyEndsOnTime_data();
    void aWaitAfterOneEndedEarlyEndsOnTime();
};

void NetworkClockTest::firesAsStarted_data()
{
    QTest::addColumn<bool>("periodic");
    QTest::addColumn<int>("stopAfter");
    QTest::newRow("one-shot") << false << 1;
    QTest::newRow("periodic, stopped in its third call") << true << 3;
}

void NetworkClockTest::firesAsStarted()
{
    QFETCH(bool, periodic);
    QFETCH(int, stopAfter);
    const auto clock = velto::systemNetworkClock();
    int fired = 0;
    std::unique_ptr<velto::NetworkTimer> timer;
    timer = clock->createTimer([&] {
        if (++fired == stopAfter && periodic)
            timer->stop();
    });
    QVERIFY(!timer->isActive());
    timer->start(2ms, periodic);
    QVERIFY(timer->isActive());
    QTRY_COMPARE(fired, stopAfter);
    QVERIFY(!timer->isActive());
    // No further shot comes, for several of its waits.
    QVERIFY(passOn(*clock, 20ms));
    QCOMPARE(fired, stopAfter);
}

void NetworkClockTest::restartReplacesTheWait()
{
    const auto clock = velto::systemNetworkClock();
    int fired = 0;
    const auto timer = clock->createTimer([&] { ++fired; });
    timer->start(1h, false);
    timer->start(1ms, false);
    QTRY_COMPARE(fired, 1);
    // A periodic start after a one-shot's keeps firing.
    timer->start(1ms, true);
    QTRY_VERIFY(fired >= 3);
    timer->stop();
    const int stoppedAt = fired;
    // A stopped timer does not fire again, for several of its waits.
    QVERIFY(passOn(*clock, 20ms));
    QCOMPARE(fired, stoppedAt);
}

void NetworkClockTest::callbackDestroysItsOwnTimer()
{
    const auto clock = velto::systemNetworkClock();
    int fired = 0;
    std::unique_ptr<velto::NetworkTimer> timer;
    // The capture is read after the reset, as a callback that ends its
    // request and then looks at what it held would.
    const auto owned = std::make_shared<int>(7);
    timer = clock->createTimer([&fired, &timer, owned] {
        timer.reset();
        fired += *owned;
    });
    timer->start(1ms, true);
    QTRY_COMPARE(fired, 7);
    QVERIFY(!timer);
    // The clock's other timers still run.
    int later = 0;
    const auto next = clock->createTimer([&] { ++later; });
    next->start(1ms, false);
    QTRY_COMPARE(later, 1);
}

void NetworkClockTest::callbackDestroysAnotherDueTimer()
{
    const auto clock = velto::systemNetworkClock();
    QStringList log;
    std::unique_ptr<velto::NetworkTimer> second;
    const auto first = clock->createTimer([&] {
        log << QStringLiteral("first");
        second.reset();
    });
    second = clock->createTimer([&] { log << QStringLiteral("second"); });
    first->start(5ms, false);
    second->start(5ms, false);
    // Both are due in the same turn once the loop is held past them.
    QTest::qSleep(20);
    QTRY_COMPARE(log, QStringList{QStringLiteral("first")});
    // The one reset never fires.
    QVERIFY(passOn(*clock, 20ms));
    QCOMPARE(log, QStringList{QStringLiteral("first")});
}

// Request after request: each wait ends early (its reply came) and the next
// one, of the same length, starts. However late in the last wait the next
// one starts, and whether it is on a timer of its own or the last one's, it
// ends once, on time.
void NetworkClockTest::aWaitAfterOneEndedEarlyEndsOnTime_data()
{
    QTest::addColumn<bool>("sameTimer");
    QTest::addColumn<int>("endedAfterMs");
    QTest::newRow("another timer, the last wait ended at once") << false << 0;
    QTest::newRow("another timer, the last wait ended late") << false << 200;
    QTest::newRow("the same timer restarted late") << true << 200;
}

void NetworkClockTest::aWaitAfterOneEndedEarlyEndsOnTime()
{
    QFETCH(bool, sameTimer);
    QFETCH(int, endedAfterMs);
    constexpr auto kWait = 250ms;
    const auto clock = velto::systemNetworkClock();
    int firstFired = 0;
    int secondFired = 0;
    const auto first = clock->createTimer([&] { ++firstFired; });
    const auto second = clock->createTimer([&] { ++secondFired; });
    first->start(kWait, false);
    // The reply comes this much later.
    QTest::qWait(endedAfterMs);
    first->stop();
    QElapsedTimer since;
    since.start();
    velto::NetworkTimer* next = sameTimer ? first.get() : second.get();
    int& nextFired = sameTimer ? firstFired : secondFired;
    next->start(kWait, false);
    QTRY_COMPARE_WITH_TIMEOUT(nextFired, 1, 2000);
    const qint64 took = since.elapsed();
    QVERIFY2(took >= 250 && took < 250 + 150, qPrintable(QString::number(took)));
    QVERIFY(!next->isActive());
    // Each wait fired once at most: the one that ended early never did,
    // and the one that fired does not again, for a whole wait more.
    QVERIFY(passOn(*clock, kWait + 50ms));
    QCOMPARE(firstFired + secondFired, 1);
}

QTEST_GUILESS_MAIN(NetworkClockTest)
#include "tst_network_clock.moc"
