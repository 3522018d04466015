// The window's one host for the alerts and the cards' message bars: alerts
// replace, card messages queue, and the two never stand on screen together.
#include "app/controls/card/labeled_card_message_bar.h"
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "tests/support/manual_bar_timer.h"

#include <QTest>

#include <memory>

using namespace velto;
using velto::test::BarWindow;

namespace {

// The bars that can be seen on the window now.
QList<AppAlertBar*> visibleBars(QWidget* window)
{
    // The search looks at the bars that exist as widgets, independently of what the host reports.
    // Hidden ones are skipped, as a replaced bar may still await its deletion.
    QList<AppAlertBar*> out;
    for (AppAlertBar* bar : window->findChildren<AppAlertBar*>())
        if (bar->isVisible())
            out << bar;
    return out;
}

} // namespace

class BottomBarHostTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BarWindow> m_bars;

private slots:
    // The placement rows work out their expected numbers from this size of 1000 x 600.
    void init() { m_bars = std::make_unique<BarWindow>(QSize(1000, 600)); }
    void cleanup() { m_bars.reset(); }

    // Steps: "alert <text>", "card <text>", or "tick" (the time of the bar
    // on screen runs out). After each step, the text on screen ("-": none).
    void oneBarAtATime_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        // The times are those passed to the timer, one for each bar that comes on screen. A step
        // that only queues a message adds none.
        QTest::addColumn<QList<int>>("times");
        QTest::newRow("alerts replace each other")
            << QStringList{"alert a1", "alert a2", "tick"} << QStringList{"a1", "a2", "-"} << QList<int>{2600, 2600};
        QTest::newRow("card messages queue")
            << QStringList{"card c1", "card c2", "tick", "tick"} << QStringList{"c1", "c1", "c2", "-"}
            << QList<int>{2000, 2000};
        // The message arrives while the alert is up, so it starts no time of its own. Its 2000 ms
        // begin at the first tick, when the alert leaves.
        QTest::newRow("a card message waits behind an alert")
            << QStringList{"alert a1", "card c1", "tick", "tick"} << QStringList{"a1", "a1", "c1", "-"}
            << QList<int>{2600, 2000};
        // The interrupted c1 goes back in front of c2 and is shown for its full 2000 ms again, not
        // for the rest of its time. That gives four starts for three texts: c1, a1, c1, c2.
        QTest::newRow("an alert cuts a card message short; it shows again after")
            << QStringList{"card c1", "card c2", "alert a1", "tick", "tick", "tick"}
            << QStringList{"c1", "c1", "a1", "c1", "c2", "-"} << QList<int>{2000, 2600, 2000, 2000};
        // The first alert is lost for good when the second comes, while c1 is kept through both
        // and returns after a single tick.
        QTest::newRow("a newer alert drops the older one, not the queue")
            << QStringList{"card c1", "alert a1", "alert a2", "tick", "tick"}
            << QStringList{"c1", "a1", "a2", "c1", "-"} << QList<int>{2000, 2600, 2600, 2000};
    }
    void oneBarAtATime()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, times);
        BottomBarHost* host = BottomBarHost::of(m_bars->context);
        for (int i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            if (step == QLatin1String("tick"))
                QVERIFY(velto::test::expire(*m_bars->timer));
            else if (step.startsWith(QLatin1String("alert ")))
                showAppAlert(m_bars->context, step.mid(6));
            else
                showCardMessage(m_bars->context, step.mid(5));
            // The widgets on the window and the host's own record are read separately and must
            // agree after each step. A bar left visible behind the host's back would fail here.
            const QList<AppAlertBar*> bars = visibleBars(m_bars->window.get());
            QVERIFY2(bars.size() <= 1, qPrintable(QStringLiteral("two bars after \"%1\"").arg(step)));
            const QString now = host->currentBar() ? host->currentBar()->message() : QStringLiteral("-");
            QCOMPARE(now, shown[i]);
            QCOMPARE(bars.isEmpty(), now == QLatin1String("-"));
        }
        QCOMPARE(m_bars->timer->starts, times);
        // Each sequence ends with an empty screen, and nothing may be left in the queue either.
        QCOMPARE(host->waiting(), 0);
    }

    void placement_data()
    {
        QTest::addColumn<bool>("card");
        QTest::addColumn<int>("width");
        // The bar spans the window with 8 px left free on both sides: 1000 - 16 = 984.
        QTest::newRow("alert: the window less the insets") << false << 1000 - 2 * 8;
        QTest::newRow("card message: 560 and its shadow") << true << 560 + 2 * 8;
    }
    void placement()
    {
        QFETCH(bool, card);
        QFETCH(int, width);
        if (card)
            showCardMessage(m_bars->context, QStringLiteral("Shape: saved \"A\""));
        else
            showAppAlert(m_bars->context, QStringLiteral("Configuration saved: a.config"));
        AppAlertBar* bar = BottomBarHost::of(m_bars->context)->currentBar();
        QVERIFY(bar);
        QCOMPARE(bar->width(), width);
        // Centred, the bottom of the box 16 px above the window's.
        QCOMPARE(bar->geometry().left(), (1000 - width) / 2);
        // The widget itself ends 8 px above the window's bottom, at 592. The other 8 px up to the
        // box are the shadow's room inside the widget. The + 1 is needed because bottom() is the
        // last row inside.
        QCOMPARE(bar->geometry().bottom() + 1, 600 - 8);
    }
};

QTEST_MAIN(BottomBarHostTest)
#include "tst_bottom_bar_host.moc"
