// The serial request queue: jobs run one at a time in the order they came,
// each gets its own result, and a job that fails or is dropped lets the
// next one run.
#include "app/link/request_queue.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace std::chrono_literals;
using velto::RequestQueue;

namespace {

struct Log {
    QStringList lines;
};

// A job that takes `ms` of real time, noting its start and end.
auto job(Log* log, QString name, int ms, bool fails = false)
{
    // The captures live in the lambda object, not in the coroutine's frame, so whoever runs the
    // job must keep that object alive until its task has finished.
    return [log, name, ms, fails]() -> QCoro::Task<QString> {
        log->lines << name + " start";
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(ms);
        co_await timer;
        log->lines << name + " end";
        if (fails)
            throw std::runtime_error("job failed");
        co_return name + " done";
    };
}

struct Result {
    bool done = false;
    QString value;
    QString error;
};

// Turns a task's outcome into plain fields a test can poll. `out` must outlive the task, and
// `done` is set last, on success and failure alike, so value or error is final once it is true.
QCoro::Task<> collect(QCoro::Task<QString> task, Result* out)
{
    try {
        out->value = co_await std::move(task);
    } catch (const std::exception& e) {
        out->error = QString::fromUtf8(e.what());
    }
    out->done = true;
}

} // namespace

class RequestQueueTest : public QObject {
    Q_OBJECT
private slots:
    void jobsRunInTurn_data();
    void jobsRunInTurn();
    void idleAfterTheLast();
};

void RequestQueueTest::jobsRunInTurn_data()
{
    QTest::addColumn<bool>("firstFails");
    QTest::newRow("first succeeds") << false;
    QTest::newRow("first fails") << true;
}

void RequestQueueTest::jobsRunInTurn()
{
    QFETCH(bool, firstFails);
    RequestQueue queue;
    Log log;
    Result a, b, c;
    // The delays shrink from 30 to 5 to 1 ms, so jobs running side by side would finish in the
    // opposite order.
    auto ta = collect(queue.run(job(&log, "a", 30, firstFails)), &a);
    auto tb = collect(queue.run(job(&log, "b", 5)), &b);
    auto tc = collect(queue.run(job(&log, "c", 1)), &c);
    // The running job counts as pending too.
    QCOMPARE(queue.pending(), 3);
    // The first job starts inside run() itself and gets as far as its timer; the others haven't
    // begun.
    QCOMPARE(log.lines, QStringList{"a start"});
    QTRY_VERIFY(c.done);
    QCOMPARE(log.lines, (QStringList{"a start", "a end", "b start", "b end", "c start", "c end"}));
    QCOMPARE(a.error, firstFails ? QStringLiteral("job failed") : QString());
    QCOMPARE(a.value, firstFails ? QString() : QStringLiteral("a done"));
    QCOMPARE(b.value, QStringLiteral("b done"));
    QCOMPARE(c.value, QStringLiteral("c done"));
    QVERIFY(queue.isIdle());
}

void RequestQueueTest::idleAfterTheLast()
{
    RequestQueue queue;
    Log log;
    int idle = 0;
    connect(&queue, &RequestQueue::becameIdle, this, [&idle] { ++idle; });
    Result a, b;
    auto ta = collect(queue.run(job(&log, "a", 5)), &a);
    auto tb = collect(queue.run(job(&log, "b", 5)), &b);
    QTRY_VERIFY(b.done);
    // The signal must not come between the jobs, as "b" was already waiting when "a" ended.
    QCOMPARE(idle, 1);
    QVERIFY(queue.isIdle());
}

QTEST_GUILESS_MAIN(RequestQueueTest)
#include "tst_request_queue.moc"
