/*
 * Shows alerts through showAppAlert() and checks the bar that the window's BottomBarHost then
 * holds: its tone, time on screen, text and place. Most tests use a BarWindow whose manual timer
 * records the requested times and runs out only when told to, so no test has to wait for seconds.
 * One test uses a plain window instead, to check the real QTimer behind the host. Each test gets a
 * new window, since the host and its current bar belong to the window.
 */
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "tests/support/manual_bar_timer.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace velto;

using velto::test::BarWindow;

class TestAppAlert : public QObject {
    Q_OBJECT

    std::unique_ptr<BarWindow> m_bars;

private slots:
    // A new window also means a new timer, so the list of starts is empty when each test or data
    // row begins and can be compared as a whole.
    void init() { m_bars = std::make_unique<BarWindow>(QSize(800, 600)); }
    void cleanup() { m_bars.reset(); }

    void oneHostPerWindow()
    {
        QWidget other;
        // The host is found through the top-level window, so a widget inside the window and the
        // window itself lead to the same one.
        QCOMPARE(BottomBarHost::of(m_bars->context), BottomBarHost::of(m_bars->window.get()));
        QVERIFY(BottomBarHost::of(&other) != BottomBarHost::of(m_bars->context));
        QCOMPARE(BottomBarHost::of(nullptr), nullptr);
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
        showAppAlert(m_bars->context, QStringLiteral("Configuration saved: a.config"), AppAlertTone(tone));
        auto* host = BottomBarHost::of(m_bars->context);
        // The bar may be deleted once its time is over. The QPointer turns null in that case,
        // which lets the last check accept a deleted bar as well as a hidden one.
        QPointer<AppAlertBar> bar = host->currentBar();
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(int(bar->tone()), tone);
        QCOMPARE(m_bars->timer->starts, QList<int>{ms});
        QVERIFY(velto::test::expire(*m_bars->timer));
        QCOMPARE(host->currentBar(), nullptr);
        QVERIFY(!bar || !bar->isVisible());
    }

    void newerAlertReplacesAtOnce()
    {
        showAppAlert(m_bars->context, QStringLiteral("first"), AppAlertTone::error);
        auto* host = BottomBarHost::of(m_bars->context);
        QPointer<AppAlertBar> first = host->currentBar();
        // The callback is copied before the second alert starts the timer again. Calling the copy
        // later plays a late expiry that belongs to the first bar.
        auto firstExpiry = m_bars->timer->expired;

        showAppAlert(m_bars->context, QStringLiteral("second"));
        QPointer<AppAlertBar> second = host->currentBar();
        QVERIFY(second && second != first);
        QVERIFY(!first || !first->isVisible());
        QCOMPARE(second->message(), QStringLiteral("second"));
        // The second runs its own full time, and the first one's time running
        // out does not take it away.
        QCOMPARE(m_bars->timer->starts, (QList<int>{4200, 2600}));
        firstExpiry();
        QCOMPARE(host->currentBar(), second.data());
        QVERIFY(second->isVisible());
        // Only one bar is ever on the window.
        QTRY_COMPARE(m_bars->window->findChildren<AppAlertBar*>().size(), 1);
    }

    void defaultToneIsSuccess()
    {
        showAppAlert(m_bars->context, QStringLiteral("Copied to clipboard"));
        QCOMPARE(BottomBarHost::of(m_bars->context)->currentBar()->tone(), AppAlertTone::success);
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
        auto* host = BottomBarHost::of(&window);
        auto* timer = host->findChild<QTimer*>(QStringLiteral("BottomBarTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isActive() && timer->isSingleShot());
        QCOMPARE(timer->interval(), ms);
        // The allowance of 500 ms covers the time between the start of the timer and this check on
        // a slow machine.
        QVERIFY(timer->remainingTime() > ms - 500);
    }

    void sitsAtTheBottomInsideTheWindow()
    {
        showAppAlert(m_bars->context, QStringLiteral("short"));
        AppAlertBar* bar = BottomBarHost::of(m_bars->context)->currentBar();
        QCOMPARE(bar->parentWidget(), m_bars->window.get());
        const QRect g = bar->geometry();
        // QRect::right() and bottom() name the last pixel inside the rectangle, so the window's
        // own last column is width - 1. The strict comparisons demand a gap at the edges.
        QVERIFY(g.left() > 0 && g.right() < m_bars->window->width() - 1);
        QVERIFY(g.bottom() < m_bars->window->height() - 1);
        QVERIFY(g.top() > m_bars->window->height() / 2);

        m_bars->window->resize(500, 900);
        // The window was 600 high before, so a bottom beyond 600 can only come from a bar that was
        // placed anew after the resize.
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
        // Explicit line breaks count towards the limit as wrapped lines do. Five short lines
        // become three, and the third ends in the ellipsis although it had room to spare.
        QTest::newRow("line breaks") << QStringLiteral("a\nb\nc\nd\ne") << 3 << true;
        QTest::newRow("two lines") << QStringLiteral("a\nb") << 2 << false;
    }
    void longMessageCutAtThreeLines()
    {
        QFETCH(QString, message);
        QFETCH(int, lines);
        QFETCH(bool, ellipsis);
        showAppAlert(m_bars->context, message, AppAlertTone::error);
        const QStringList shown = BottomBarHost::of(m_bars->context)->currentBar()->visibleLines();
        // The count is compared first because a failed QCOMPARE leaves the test, so last() is not
        // reached with an empty list.
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), ellipsis);
    }
};

QTEST_MAIN(TestAppAlert)
#include "tst_app_alert.moc"
