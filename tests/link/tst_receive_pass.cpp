// When a waiting request goes on: at the end of the receive pass that
// settled it, in order, never inside the pass; at the loop's next turn
// without one; never once its waiter is gone; and at once in a nested loop
// that a listener runs inside the pass.
#include "app/link/receive_pass.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>

using velto::DeferredResume;
using velto::ReceivePass;

namespace {

// A coroutine that waits on a DeferredResume and notes when it goes on.
struct Parked {
    std::optional<DeferredResume> resume{std::in_place};
    std::coroutine_handle<> handle;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { handle = h; }
    void await_resume() const noexcept {}

    void release() { resume->schedule(handle); }
};

struct Detached {
    struct promise_type {
        Detached get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
};

// Its Parked goes first: the frame is freed at its end, so a withdrawn one
// that is never resumed would leak; release() is always called on the
// handle of a frame that is still there.
Detached wait(Parked& parked, QStringList& log, QString name)
{
    co_await parked;
    log << name;
}

} // namespace

class ReceivePassTest : public QObject {
    Q_OBJECT
private slots:
    void goesOnWhenThePassEnds_data();
    void goesOnWhenThePassEnds();
    void withoutAPassAtTheNextTurn();
    void withdrawnWhenItGoesFirst();
    void nestedLoopTakesOverWhatThePassHolds();
};

void ReceivePassTest::goesOnWhenThePassEnds_data()
{
    QTest::addColumn<int>("waiting");
    QTest::newRow("one") << 1;
    QTest::newRow("three, in order") << 3;
}

void ReceivePassTest::goesOnWhenThePassEnds()
{
    QFETCH(int, waiting);
    QStringList log;
    std::vector<std::unique_ptr<Parked>> parked;
    for (int i = 0; i < waiting; ++i) {
        parked.push_back(std::make_unique<Parked>());
        wait(*parked.back(), log, QString::number(i));
    }
    {
        const ReceivePass pass;
        for (int i = waiting - 1; i >= 0; --i)
            parked[size_t(i)]->release();
        log << QStringLiteral("pass ends");
    }
    QStringList expected{QStringLiteral("pass ends")};
    for (int i = waiting - 1; i >= 0; --i)
        expected << QString::number(i);
    QCOMPARE(log, expected);
}

void ReceivePassTest::withoutAPassAtTheNextTurn()
{
    QStringList log;
    Parked first;
    Parked second;
    wait(first, log, QStringLiteral("first"));
    wait(second, log, QStringLiteral("second"));
    first.release();
    QVERIFY(log.isEmpty());
    // A pass opened afterwards does not take it over; the loop has it.
    {
        const ReceivePass pass;
    }
    QVERIFY(log.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(log, QStringList{QStringLiteral("first")});
    second.release();
    QCoreApplication::processEvents();
    QCOMPARE(log, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

void ReceivePassTest::withdrawnWhenItGoesFirst()
{
    QStringList log;
    Parked inPass;
    Parked posted;
    Parked kept;
    wait(inPass, log, QStringLiteral("in pass"));
    wait(posted, log, QStringLiteral("posted"));
    wait(kept, log, QStringLiteral("kept"));
    posted.release();
    posted.resume.reset();
    {
        const ReceivePass pass;
        inPass.release();
        kept.release();
        inPass.resume.reset();
    }
    QCoreApplication::processEvents();
    QCOMPARE(log, QStringList{QStringLiteral("kept")});
    // Let the two withdrawn frames finish, so nothing leaks.
    inPass.resume.emplace();
    posted.resume.emplace();
    inPass.release();
    posted.release();
    QCoreApplication::processEvents();
    QCOMPARE(log.size(), 3);
}

void ReceivePassTest::nestedLoopTakesOverWhatThePassHolds()
{
    QStringList log;
    Parked before;
    Parked during;
    wait(before, log, QStringLiteral("before"));
    wait(during, log, QStringLiteral("during"));
    {
        const ReceivePass pass;
        before.release();
        // A listener inside the pass runs a loop of its own (a dialog, a
        // blocking wait) that only ends once the request has gone on.
        QEventLoop nested;
        QTimer::singleShot(0, &nested, [&] { during.release(); });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, &nested, &QEventLoop::quit);
        giveUp.start(5000);
        QTimer check;
        connect(&check, &QTimer::timeout, &nested, [&] {
            if (log.size() == 2)
                nested.quit();
        });
        check.start(1);
        nested.exec();
        QCOMPARE(log, (QStringList{QStringLiteral("before"), QStringLiteral("during")}));
        log << QStringLiteral("pass ends");
    }
    QCOMPARE(log.size(), 3);
}

QTEST_GUILESS_MAIN(ReceivePassTest)
#include "tst_receive_pass.moc"
