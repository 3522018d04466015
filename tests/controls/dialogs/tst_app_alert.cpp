#include "app/controls/dialogs/app_alert.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace velto;

namespace {

// Records what the host asks of its clock; the test decides when time is up.
struct ManualTimer final : AlertTimer {
    struct Log {
        QList<int> starts;
        std::function<void()> expired;
        bool active = false;
    };
    explicit ManualTimer(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    void start(int ms, std::function<void()> expired) override
    {
        m_log->starts << ms;
        m_log->expired = std::move(expired);
        m_log->active = true;
    }
    void stop() override { m_log->active = false; }
    std::shared_ptr<Log> m_log;
};

void expire(ManualTimer::Log& log)
{
    QVERIFY(log.active);
    log.active = false;
    auto f = log.expired;
    f();
}

} // namespace

class TestAppAlert : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    QWidget* m_context = nullptr;
    std::shared_ptr<ManualTimer::Log> m_timer;

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_context = new QWidget(new QWidget(m_window.get()));
        m_window->show();
        m_timer = std::make_shared<ManualTimer::Log>();
        AppAlertHost::of(m_context)->setTimer(std::make_unique<ManualTimer>(m_timer));
    }
    void cleanup() { m_window.reset(); }

    void oneHostPerWindow()
    {
        QWidget other;
        QCOMPARE(AppAlertHost::of(m_context), AppAlertHost::of(m_window.get()));
        QVERIFY(AppAlertHost::of(&other) != AppAlertHost::of(m_context));
        QCOMPARE(AppAlertHost::of(nullptr), nullptr);
        showAppAlert(nullptr, QStringLiteral("nowhere"));  // no window: nothing, no crash
    }

    void toneTimes_data()
    {
        QTest::addColumn<int>("tone");
        QTest::addColumn<int>("ms");
        QTest::newRow("success 2.6 s") << int(AppAlertTone::success) << 2600;
        QTest::newRow("error 4.2 s") << int(AppAlertTone::error) << 4200;
    }
    void toneTimes()
    {
        QFETCH(int, tone);
        QFETCH(int, ms);
        showAppAlert(m_context, QStringLiteral("Configuration saved: a.config"), AppAlertTone(tone));
        auto* host = AppAlertHost::of(m_context);
        QPointer<AppAlertBar> bar = host->currentBar();
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(int(bar->tone()), tone);
        QCOMPARE(m_timer->starts, QList<int>{ms});
        expire(*m_timer);
        QCOMPARE(host->currentBar(), nullptr);
        QVERIFY(!bar || !bar->isVisible());
    }

    void newerAlertReplacesAtOnce()
    {
        showAppAlert(m_context, QStringLiteral("first"), AppAlertTone::error);
        auto* host = AppAlertHost::of(m_context);
        QPointer<AppAlertBar> first = host->currentBar();
        auto firstExpiry = m_timer->expired;

        showAppAlert(m_context, QStringLiteral("second"));
        QPointer<AppAlertBar> second = host->currentBar();
        QVERIFY(second && second != first);
        QVERIFY(!first || !first->isVisible());
        QCOMPARE(second->message(), QStringLiteral("second"));
        // The second runs its own full time, and the first one's time running
        // out does not take it away.
        QCOMPARE(m_timer->starts, (QList<int>{4200, 2600}));
        firstExpiry();
        QCOMPARE(host->currentBar(), second.data());
        QVERIFY(second->isVisible());
        // Only one bar is ever on the window.
        QTRY_COMPARE(m_window->findChildren<AppAlertBar*>().size(), 1);
    }

    void defaultToneIsSuccess()
    {
        showAppAlert(m_context, QStringLiteral("Copied to clipboard"));
        QCOMPARE(AppAlertHost::of(m_context)->currentBar()->tone(), AppAlertTone::success);
    }

    void realTimerRunsTheToneTime_data() { toneTimes_data(); }
    void realTimerRunsTheToneTime()
    {
        QFETCH(int, tone);
        QFETCH(int, ms);
        QWidget window;
        window.resize(400, 300);
        window.show();
        showAppAlert(&window, QStringLiteral("x"), AppAlertTone(tone));
        auto* host = AppAlertHost::of(&window);
        auto* timer = host->findChild<QTimer*>(QStringLiteral("AppAlertHideTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isActive() && timer->isSingleShot());
        QCOMPARE(timer->interval(), ms);
        QVERIFY(timer->remainingTime() > ms - 500);
    }

    void sitsAtTheBottomInsideTheWindow()
    {
        showAppAlert(m_context, QStringLiteral("short"));
        AppAlertBar* bar = AppAlertHost::of(m_context)->currentBar();
        QCOMPARE(bar->parentWidget(), m_window.get());
        const QRect g = bar->geometry();
        QVERIFY(g.left() > 0 && g.right() < m_window->width() - 1);
        QVERIFY(g.bottom() < m_window->height() - 1);
        QVERIFY(g.top() > m_window->height() / 2);

        m_window->resize(500, 900);
        QTRY_VERIFY(bar->geometry().bottom() > 600);
        QVERIFY(bar->geometry().right() < 500);
    }

    void longMessageCutAtThreeLines_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("ellipsis");
        QTest::newRow("one word") << QStringLiteral("Copied to clipboard") << 1 << false;
        QTest::newRow("many words") << QStringLiteral("word ").repeated(400) << 3 << true;
        QTest::newRow("line breaks") << QStringLiteral("a\nb\nc\nd\ne") << 3 << true;
        QTest::newRow("two lines") << QStringLiteral("a\nb") << 2 << false;
    }
    void longMessageCutAtThreeLines()
    {
        QFETCH(QString, message);
        QFETCH(int, lines);
        QFETCH(bool, ellipsis);
        showAppAlert(m_context, message, AppAlertTone::error);
        const QStringList shown = AppAlertHost::of(m_context)->currentBar()->visibleLines();
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), ellipsis);
    }
};

QTEST_MAIN(TestAppAlert)
#include "tst_app_alert.moc"
