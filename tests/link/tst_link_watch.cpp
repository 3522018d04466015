// The link's watch on a fake clock: the handshake's "/ack" every second until
// the device answers, the keep-alive 3 s after each of the device's "/ack",
// the drop after more than 10 s of silence, and the silence it bears.
#include "app/link/link_watch.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;
using velto::LinkWatch;
using velto::test::ConsoleCapture;
using velto::test::FakeClock;

namespace {

// A watch whose acks and drops are noted with the clock's time in ms.
struct Watched {
    FakeClock clock;
    const std::chrono::microseconds t0 = clock.now();
    QList<qint64> acks;
    QList<qint64> drops;
    bool ackThrows = false;
    LinkWatch watch{clock,
        [this] {
            acks << ms();
            if (ackThrows)
                throw std::runtime_error("socket gone");
        },
        [this] {
            drops << ms();
            watch.stop();
        }};

    qint64 ms() const { return (clock.now() - t0).count() / 1000; }
    void runTo(qint64 at) { clock.advance(t0 + std::chrono::milliseconds(at) - clock.now()); }
};

} // namespace

class LinkWatchTest : public QObject {
    Q_OBJECT
private slots:
    void handshakeThenKeepAlive()
    {
        Watched w;
        w.watch.start();
        w.runTo(3500);
        QCOMPARE(w.acks, (QList<qint64>{1000, 2000, 3000}));
        w.watch.heard();
        w.watch.acknowledged();
        w.runTo(9000);
        QCOMPARE(w.acks, (QList<qint64>{1000, 2000, 3000, 6500}));
        // Each of the device's "/ack" starts the 3 s again.
        w.watch.acknowledged();
        w.runTo(13000);
        QCOMPARE(w.acks.mid(4), (QList<qint64>{12000}));
        QVERIFY(w.drops.isEmpty());
    }

    void watchdog_data()
    {
        QTest::addColumn<qint64>("heardAt");   // -1: never after the start
        QTest::addColumn<qint64>("bearUntil"); // -1: bears nothing
        QTest::addColumn<qint64>("dropAt");    // -1: still up at 30 s
        // Whole seconds count: 11 s of silence are more than 10.
        QTest::newRow("silent from the start") << qint64(-1) << qint64(-1) << qint64(11000);
        QTest::newRow("heard at 5.5 s") << qint64(5500) << qint64(-1) << qint64(17000);
        QTest::newRow("bears 20 s") << qint64(-1) << qint64(20000) << qint64(20000);
        QTest::newRow("bears 5 s only") << qint64(-1) << qint64(5000) << qint64(11000);
    }
    void watchdog()
    {
        QFETCH(qint64, heardAt);
        QFETCH(qint64, bearUntil);
        QFETCH(qint64, dropAt);
        Watched w;
        w.watch.start();
        if (bearUntil >= 0)
            w.watch.bearSilenceFor(std::chrono::milliseconds(bearUntil));
        if (heardAt >= 0) {
            w.runTo(heardAt);
            w.watch.heard();
        }
        w.runTo(30000);
        QCOMPARE(w.drops, dropAt < 0 ? QList<qint64>{} : QList<qint64>{dropAt});
    }

    void stoppedWatchDoesNothing()
    {
        Watched w;
        w.watch.start();
        w.watch.acknowledged();
        w.watch.stop();
        w.runTo(60000);
        QVERIFY(w.acks.isEmpty());
        QVERIFY(w.drops.isEmpty());
    }

    // A failing "/ack" neither stops the handshake nor unwinds into the timer.
    void failingAckIsPrinted()
    {
        Watched w;
        w.ackThrows = true;
        ConsoleCapture console;
        w.watch.start();
        w.runTo(2000);
        QCOMPARE(w.acks, (QList<qint64>{1000, 2000}));
        QCOMPARE(console.count(QStringLiteral("Handshake /ack failed: ")), 2);
    }
};

QTEST_GUILESS_MAIN(LinkWatchTest)
#include "tst_link_watch.moc"
