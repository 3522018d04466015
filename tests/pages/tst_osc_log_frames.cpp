// The log's deferred rows on a real engine view: a logged message asks for
// no frame, and while the view is never painted the rows waiting for a
// frame stay bounded and still reach the log.
#include "app/link/osc_log_records.h"
#include "app/link/osc_registry.h"
#include "app/pages/osc_log_table.h"
#include "engine/engine.h"
#include "tests/support/frame_wait.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace velto;

namespace {

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* target) { target->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Until `window` paints no more: the frames under test are paced by real
// time, so their end is a stretch without a paint.
[[nodiscard]] bool settled(QWidget* window)
{
    return test::waitForQuietPaints(window);
}

} // namespace

class TestOscLogFrames : public QObject {
    Q_OBJECT

    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<QWidget> m_window;
    OscLogTable* m_table = nullptr;
    std::unique_ptr<PaintCounter> m_counter;

private slots:
    void init()
    {
        OscRegistry::instance().resetForTesting();
        QString error;
        // The stand-in module beside the test: the engine runs it and is
        // then the current engine, as in the program.
        m_engine = engine::Engine::create(engine::Project::fromDataFolder(QStringLiteral("data")), &error);
        QVERIFY2(m_engine, qPrintable(error));
        QVERIFY2(m_engine->run(&error), qPrintable(error));
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 500);
        auto* column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        engine::View* view = m_engine->createView(QSize(900, 500), m_window.get());
        column->addWidget(view);
        // The log is built but not the page shown, as with the System page up.
        auto* root = new QWidget;
        auto* stack = new QVBoxLayout(root);
        m_table = new OscLogTable(oscLogKey(), {});
        m_table->hide();
        stack->addWidget(m_table);
        view->setRoot(root);
        m_counter = std::make_unique<PaintCounter>(view);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(m_counter->paints > 0);
        QVERIFY(settled(m_window.get()));
    }
    void cleanup()
    {
        m_counter.reset();
        m_window.reset();
        m_engine.reset();
    }

    void aLoggedMessageAsksForNoFrame()
    {
        const int before = m_counter->paints;
        // Unhandled device messages, logged by the registry after the frame.
        for (int i = 0; i < 50; ++i)
            OscRegistry::instance().dispatch(QStringLiteral("/nobody/listens"), OscArgs{i});
        QTRY_COMPARE(m_table->model().size(), 50);
        QVERIFY(settled(m_window.get()));
        QCOMPARE(m_counter->paints, before);
        QCOMPARE(m_engine->pendingPostFrameCallbacks(), 0);
    }

    void rowsStillFollowAFrameDrawnAnyway()
    {
        logOscMessageAfterFrame(QStringLiteral("/a"), OscArgs{1}, {}, Direction::received, OscStatus::ok);
        m_engine->view()->repaint();
        QCOMPARE(m_table->model().size(), 0);  // after the frame, never inside it
        QTRY_COMPARE(m_table->model().size(), 1);
    }

    void aHiddenViewDrainsABoundedQueue()
    {
        m_window->hide();
        QVERIFY(settled(m_window.get()));
        const int before = m_counter->paints;
        const int flood = kMaxPendingRows + 1500;
        for (int i = 0; i < flood; ++i)
            logOscMessageAfterFrame(QStringLiteral("/flood"), OscArgs{QByteArray(8192, 'x')}, {}, Direction::received,
                OscStatus::ok);
        QCOMPARE(pendingOscLogRows(), kMaxPendingRows);
        // No paint comes, and yet the rows reach the log.
        QTRY_COMPARE(pendingOscLogRows(), 0);
        QCOMPARE(m_table->model().size(), OscLogModel::kMaxEntries);
        QCOMPARE(m_engine->pendingPostFrameCallbacks(), 0);
        QCOMPARE(m_counter->paints, before);
    }

    // The rows one frame brought reach the shown log together: all of them,
    // in the order they came, with one change of the list for all.
    void aFramesRowsArriveTogetherInOrder()
    {
        m_table->show();
        m_table->setActive(true);
        QVERIFY(settled(m_window.get()));
        QSignalSpy ranges(m_table->list()->verticalScrollBar(), &QScrollBar::rangeChanged);
        // Three addresses in turn, so that every row is a line of its own.
        constexpr int kRows = 300;
        for (int i = 0; i < kRows; ++i)
            OscRegistry::instance().dispatch(QStringLiteral("/nobody/%1").arg(i % 3), OscArgs{i});
        QCOMPARE(m_table->model().size(), 0);
        QTRY_VERIFY(m_table->model().size() > 0);
        QCOMPARE(m_table->model().size(), kRows);
        for (int i = 0; i < kRows; ++i) {
            QCOMPARE(m_table->model().entry(i).argsText, QString::number(i));
            QCOMPARE(m_table->model().entry(i).address, QStringLiteral("/nobody/%1").arg(i % 3));
        }
        QCOMPARE(m_table->model().lineCount(), kRows);
        QCOMPARE(ranges.size(), 1);
    }

    void theShownLogPaintsAtMostOncePerFrame()
    {
        m_table->show();
        m_table->setActive(true);
        QVERIFY(settled(m_window.get()));
        PaintCounter listPaints(m_table->list()->viewport());
        QElapsedTimer clock;
        clock.start();
        // A row every few milliseconds, faster than any screen draws.
        for (int i = 0; i < 200; ++i) {
            logOscMessage(QStringLiteral("/stream"), OscArgs{i}, {}, Direction::received, OscStatus::ok);
            // The stream's own pace, not a wait on anything.
            QTest::qWait(4);
        }
        QVERIFY(settled(m_window.get()));
        const qint64 elapsed = clock.elapsed();
        const qreal rate = m_table->screen()->refreshRate();
        const qint64 frames = qint64(elapsed * (rate >= 1 ? rate : 60) / 1000) + 2;
        QCOMPARE(m_table->model().size(), 200);
        QVERIFY2(listPaints.paints <= frames,
            qPrintable(QStringLiteral("%1 paints in %2 ms").arg(listPaints.paints).arg(elapsed)));
    }
};

QTEST_MAIN(TestOscLogFrames)
#include "tst_osc_log_frames.moc"
