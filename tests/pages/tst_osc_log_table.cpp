/*
 * Runs the OSC log table in a real window and checks what a user would see or get from it. Rows
 * enter through the logging functions, reach the table as the sink attached to oscLogKey(), and
 * are read back from the model, the scroll bar, the clipboard, the tip or painted pixels. init()
 * builds a new window and table for each test, and destroying the window detaches the table. An
 * inactive table collects rows without updating its list, so tests that click cells call
 * setActive(true) first. Scrolling is animated: tests either wait for it or move its time by hand
 * with a FakeAnimationDriver.
 */
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/link/network.h"
#include "app/pages/osc_log_glyphs.h"
#include "app/pages/osc_log_table.h"
#include "app/link/osc_registry.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_animation_driver.h"
#include "tests/support/posted_events.h"
#include "tests/support/simulated_device.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <ctime>

using namespace velto;
using namespace std::chrono_literals;

namespace {

// Logs directly instead of waiting for a frame, so tests can read the model right after the call.
// The bytes come last here but third in logOscMessage().
void log(const QString& address, const OscArgs& args = {}, Direction d = Direction::received,
    OscStatus s = OscStatus::ok, const QByteArray& bytes = {})
{
    logOscMessage(address, args, bytes, d, s);
}

void logMany(int n, const QString& prefix = QStringLiteral("/m/"))
{
    for (int i = 0; i < n; ++i)
        log(prefix + QString::number(i), {i});
}

// `p` is in the coordinates of `w`. The list's cell, toggle and banner rectangles are viewport
// coordinates, so those clicks go to viewport().
void clickAt(QWidget* w, const QPoint& p)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, p);
}

} // namespace

class TestOscLogTable : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Owned by the window through its layout, so the pointer is dead once m_window is reset.
    OscLogTable* m_table = nullptr;
    // Filled by the callback that init() gives the table, one item for each download.
    QList<QByteArray> m_downloads;

    QScrollBar* bar() const { return m_table->list()->verticalScrollBar(); }
    QWidget* viewport() const { return m_table->list()->viewport(); }

    // Waits until new rows are laid out and the scroll to them has ended. Use it before a test
    // scrolls or measures, or an animation still running would move the list underneath.
    void waitAtEnd()
    {
        // Before the rows are laid out, value and maximum are both 0 and the next check would pass
        // too early. The second half lets through a log short enough to need no scrolling.
        QTRY_VERIFY(bar()->maximum() > 0 || m_table->model().lineCount() * OscLogGeometry::kLineHeight <= viewport()->height());
        QTRY_COMPARE(bar()->value(), bar()->maximum());
        QTRY_VERIFY(m_table->followBottom());
    }

private slots:
    void init()
    {
        OscRegistry::instance().resetForTesting();
        m_downloads.clear();
        m_window = std::make_unique<QWidget>();
        // The height decides how many lines are visible, and the hidden page test counts on fewer
        // than 30.
        m_window->resize(900, 500);
        auto* column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The callback stands where the program would deal with a download; here it keeps the
        // bytes for comparison.
        m_table = new OscLogTable(oscLogKey(), [this](const QByteArray& b) { m_downloads << b; });
        column->addWidget(m_table);
        m_window->show();
        // Painting and pointer tests need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Also detaches the table from the key, so the next init() starts with the key free. A test
    // that has already reset the window loses nothing here.
    void cleanup() { m_window.reset(); }

    void attachesToItsKey()
    {
        // The cast gives QCOMPARE two pointers of the same type.
        QCOMPARE(oscLogKey().currentState(), static_cast<OscLogSink*>(m_table));
        // Stands for the page going away while the program runs on. The key must not keep a
        // pointer to the destroyed table, because the next log() would call into it.
        m_window.reset();
        QCOMPARE(oscLogKey().currentState(), nullptr);
        log(QStringLiteral("/nowhere"));  // no page: nothing happens
    }

    // Hidden: rows pile up to the cap and nothing else moves. Shown: the
    // newest rows sit at the end.
    void hiddenPageKeepsTheNewest5000()
    {
        // One row over the cap: "/m/0" is dropped and "/m/1" becomes entry 0.
        logMany(5001);
        QCOMPARE(m_table->model().size(), 5000);
        QCOMPARE(m_table->model().entry(0).address, QStringLiteral("/m/1"));
        QCOMPARE(m_table->newBelow(), 0);
        QCOMPARE(bar()->maximum(), 0);  // not redrawn while hidden

        m_table->setActive(true);
        waitAtEnd();
        // `last` is one past the final visible line, as 5000 lines have the indexes 0 to 4999.
        // With `first` above 4970, at most 29 lines are in view.
        const auto [first, last] = m_table->list()->visibleLines();
        QCOMPARE(last, 5000);
        QVERIFY(first > 4970);
    }

    void followsNewRowsWhileShown()
    {
        m_table->setActive(true);
        logMany(200);
        waitAtEnd();
        // Logged with the list at its end and no user input in between, so the list has to move by
        // itself and nothing may be counted as unseen.
        logMany(50, QStringLiteral("/n/"));
        QTRY_COMPARE(bar()->value(), bar()->maximum());
        QCOMPARE(m_table->newBelow(), 0);
        QCOMPARE(m_table->list()->bannerCount(), 0);
    }

    void scrolledUpCountsAndTheBannerScrollsDown()
    {
        m_table->setActive(true);
        logMany(200);
        waitAtEnd();
        // Goes through the slider's action as a page click does, which is how the table learns
        // that the user has scrolled away.
        bar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        QVERIFY(!m_table->followBottom());
        const int parked = bar()->value();

        {
            // The animations' time moves only here, so a scroll that must
            // not come is seen moving wherever it starts.
            test::FakeAnimationDriver animations;
            QSignalSpy painted(m_table->list(), &OscLogList::framePainted);
            logMany(10, QStringLiteral("/late/"));
            // The count and the banner are up to date at once; the drawing comes later.
            QCOMPARE(m_table->newBelow(), 10);
            QCOMPARE(m_table->list()->bannerText(), QStringLiteral("10 more messages below"));
            // The rows' frame is drawn, and what follows it has its turns.
            QTRY_VERIFY(!painted.isEmpty());
            // Ten steps of a tenth of kScrollMs cover a whole scroll. One started by mistake would
            // have moved the bar by then or would still be running.
            for (int turn = 0; turn < 10; ++turn) {
                QVERIFY(test::runPosted());
                animations.advance(std::chrono::milliseconds(OscLogTable::kScrollMs / 10));
            }
            QVERIFY(!animations.isRunning());
            QCOMPARE(bar()->value(), parked);  // the list stays where the user put it
        }

        // The fake driver went out of scope above, so the scroll that the banner starts runs in
        // real time and is waited for.
        clickAt(viewport(), m_table->list()->bannerRect().center());
        QTRY_COMPARE(bar()->value(), bar()->maximum());
        QVERIFY(m_table->followBottom());
        QCOMPARE(m_table->newBelow(), 0);
        QCOMPARE(m_table->list()->bannerCount(), 0);
    }

    void endSlack_data()
    {
        // The two rows sit on either side of the limit: 2 px from the end still counts as being
        // there, 3 px doesn't.
        QTest::addColumn<int>("up");
        QTest::addColumn<bool>("follows");
        QTest::newRow("2 px up still follows") << 2 << true;
        QTest::newRow("3 px up stops following") << 3 << false;
    }
    void endSlack()
    {
        QFETCH(int, up);
        QFETCH(bool, follows);
        m_table->setActive(true);
        logMany(200);
        waitAtEnd();
        bar()->setSliderPosition(bar()->maximum() - up);  // as a drag does
        QCOMPARE(m_table->followBottom(), follows);
        log(QStringLiteral("/next"));
        // A following list has no unseen rows, so the new one adds nothing; a parked list counts
        // it.
        QCOMPARE(m_table->newBelow(), follows ? 0 : 1);
        if (follows)
            QTRY_COMPARE(bar()->value(), bar()->maximum());
    }

    // Under a steady stream the list keeps following: the scroll animation's
    // own steps never count as the user scrolling away.
    void keepsFollowingAStream()
    {
        m_table->setActive(true);
        // The scroll's steps come on the animations' time, moved here.
        test::FakeAnimationDriver animations;
        QSignalSpy painted(m_table->list(), &OscLogList::framePainted);
        for (int i = 0; i < 40; ++i) {
            // Taken before the batch is logged, so the wait below ends with a frame painted after
            // it and not with an older one.
            const qsizetype frames = painted.size();
            logMany(5, QStringLiteral("/s%1/").arg(i));
            // Each batch is drawn, and the scroll after it runs a step
            // before the next batch comes.
            QTRY_VERIFY(painted.size() > frames);
            QVERIFY(test::runPosted());
            // A short step moves the scroll while the next batch already pushes the end further
            // away, which is when the bar lags behind its maximum without the user having touched
            // it.
            animations.advance(10ms);
            QVERIFY(m_table->followBottom());
        }
        // The stream ends; the scroll runs out at the end.
        for (int step = 0; step < 100 && bar()->value() != bar()->maximum(); ++step) {
            // The loop gives up after 100 steps, one second of animation time, so a scroll that
            // never arrives fails the comparison below instead of hanging the test.
            QVERIFY(test::runPosted());
            animations.advance(10ms);
        }
        QCOMPARE(bar()->value(), bar()->maximum());
        QVERIFY(m_table->followBottom());
        QCOMPARE(m_table->newBelow(), 0);
    }

    void clickCopiesTheWholeText_data()
    {
        // The column travels as an int and is cast back to OscLogColumn in the test. `words` is
        // the number of "word" arguments in front of the closing "end".
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("words");
        QTest::addColumn<QString>("expected");
        // Longer than the cell shows, short enough for the row to keep it all.
        const QString longArgs = QStringLiteral("word, ").repeated(40) + QStringLiteral("end");
        // The expected "ERROR" and "SENT" follow from the status and direction the test logs with,
        // so change them together.
        QTest::newRow("status") << int(OscLogColumn::status) << 40 << "ERROR";
        QTest::newRow("direction") << int(OscLogColumn::direction) << 40 << "SENT";
        QTest::newRow("address") << int(OscLogColumn::address) << 40 << "/send/1/text/region/1/content";
        QTest::newRow("arguments, not the shortened text") << int(OscLogColumn::args) << 40 << longArgs;
        // Past what the cell's preview holds, the copy is still whole.
        QTest::newRow("arguments past the preview")
            << int(OscLogColumn::args) << 5000 << QStringLiteral("word, ").repeated(5000) + QStringLiteral("end");
    }
    void clickCopiesTheWholeText()
    {
        QFETCH(int, column);
        QFETCH(int, words);
        QFETCH(QString, expected);
        m_table->setActive(true);
        OscArgs args;
        // The arguments are joined with ", ": 40 words and the end make 40 * 6 + 3 = 243
        // characters, 5000 words make 30003.
        for (int i = 0; i < words; ++i)
            args << QStringLiteral("word");
        args << QStringLiteral("end");
        log(QStringLiteral("/send/1/text/region/1/content"), args, Direction::sent, OscStatus::error);
        QTRY_VERIFY(m_table->model().lineCount() == 1);
        // Without this, text left by an earlier data row could pass for the new copy.
        QGuiApplication::clipboard()->clear();
        clickAt(viewport(), m_table->list()->cellRect(0, OscLogColumn(column)).center());
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        // A copy is confirmed to the user in the bar host that belongs to the table.
        AppAlertBar* alert = BottomBarHost::of(m_table)->currentBar();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("Copied to clipboard"));
        QCOMPARE(alert->tone(), AppAlertTone::success);
    }

    void timeIsLocalWithMilliseconds()
    {
        m_table->setActive(true);
        log(QStringLiteral("/t"));
        const OscLogEntry& e = m_table->model().entry(0);
        QGuiApplication::clipboard()->clear();
        clickAt(viewport(), m_table->list()->cellRect(0, OscLogColumn::time).center());
        const QString text = QGuiApplication::clipboard()->text();
        // The pattern fixes the width of each part, so a time without leading zeros fails here.
        // The comparison below then ties the text to the entry's own time in the local zone.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")).match(text).hasMatch(), qPrintable(text));
        QCOMPARE(text, e.time.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    }

    // Rows that reach the log in one frame each show the time they came
    // at, to the millisecond shown, not one time for the frame.
    void rowsOfOneFrameShowTheirOwnTimes()
    {
        // Each row is logged between two clock readings, and the time shown for it must lie
        // between them. The pauses keep these spans apart, so one time shared by the whole frame
        // could not fit all three.
        m_table->setActive(true);
        const QString format = QStringLiteral("HH:mm:ss.zzz");
        QList<QPair<QDateTime, QDateTime>> windows;
        for (int i = 0; i < 3; ++i) {
            // No event loop between the rows: they wait for the same frame.
            QTest::qSleep(3);
            const QDateTime before = QDateTime::currentDateTime();
            logOscMessageAfterFrame(QStringLiteral("/t/%1").arg(i), {i}, {}, Direction::received, OscStatus::ok);
            // The closing reading is taken right after the call, while the row still waits for its
            // frame. A time taken on delivery would be later than this.
            windows.append({before, QDateTime::currentDateTime()});
        }
        // Makes sure the case is the intended one: all three rows are still waiting, none was
        // delivered in between.
        QCOMPARE(pendingOscLogRows(), 3);
        QTRY_COMPARE(m_table->model().lineCount(), 3);
        // The cell shows no date, so past midnight a later time would sort before an earlier one.
        if (windows.first().first.date() != windows.last().second.date())
            QSKIP("the rows came on either side of midnight");
        for (int i = 0; i < 3; ++i) {
            QGuiApplication::clipboard()->clear();
            clickAt(viewport(), m_table->list()->cellRect(i, OscLogColumn::time).center());
            const QString shown = QGuiApplication::clipboard()->text();
            const QString earliest = windows[i].first.toString(format);
            const QString latest = windows[i].second.toString(format);
            // Comparing as text works because the format has a fixed width: "09:05:01.007" sorts
            // before "09:05:01.010", as the times do.
            QVERIFY2(earliest <= shown && shown <= latest,
                qPrintable(QStringLiteral("row %1 shows %2, came between %3 and %4").arg(i).arg(shown, earliest, latest)));
        }
    }

    // The zone's offset is looked up once a minute; across a change of
    // offset, in either direction and by half an hour too, every row still
    // shows its own local time.
    void timeFollowsTheZoneAcrossItsChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("utc");  // the moment of the change
        // At this moment Berlin goes from 02:00 to 03:00; in the autumn row it goes back from
        // 03:00 to 02:00.
        QTest::newRow("Berlin, spring forward") << QByteArray("Europe/Berlin") << "2026-03-29T01:00:00Z";
        QTest::newRow("Berlin, fall back") << QByteArray("Europe/Berlin") << "2026-10-25T01:00:00Z";
        // The clock goes back from 02:00 to 01:30, so code that thinks in whole hours would fail
        // here.
        QTest::newRow("Lord Howe, half an hour") << QByteArray("Australia/Lord_Howe") << "2026-04-04T15:00:00Z";
        // The control row: a steady offset of 5 hours 45 minutes, which is not a whole number of
        // hours either.
        QTest::newRow("Kathmandu, no change") << QByteArray("Asia/Kathmandu") << "2026-03-29T01:00:00Z";
    }
    void timeFollowsTheZoneAcrossItsChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, utc);
        // Kept so that the zone can be put back at the end; a null value means that TZ was not
        // set.
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library takes up a changed TZ through this call, so it follows both the change and
        // the restoring.
        tzset();
        const QDateTime change = QDateTime::fromString(utc, Qt::ISODate);
        QVERIFY(change.isValid());
        // Back and forth over the change, so that a kept offset is tried on
        // the wrong side of it.
        const qint64 steps[] = {-61'000, -1, 0, 59'999, -60'000, 60'001, -3'600'000, 3'600'000, -1};
        // In the Berlin spring row, step -1 is 01:59:59.999 and step 0 is 03:00:00.000. The order
        // jumps between the two sides, within a minute and by an hour, so an offset kept from the
        // previous step is often the wrong one.
        for (const qint64 step : steps) {
            OscLogEntry e;
            e.time = change.addMSecs(step);
            // timeText() needs no widget, so the entry gets nothing but a time. The expected text
            // comes from Qt's own conversion, made anew for each step.
            QCOMPARE(OscLogList::timeText(e), e.time.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")));
        }
        // Unset and empty are different states for TZ, so a variable that was missing is removed
        // again, not set to an empty value.
        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
        tzset();
    }

    void downloadHandsOverTheRowBytes()
    {
        m_table->setActive(true);
        // A single zero byte shows that the bytes are handed over by length; treated as a C string
        // they would arrive empty.
        log(QStringLiteral("/untracked"), {1}, Direction::received, OscStatus::ok, QByteArray(1, '\0'));
        clickAt(viewport(), m_table->list()->cellRect(0, OscLogColumn::download).center());
        QCOMPARE(m_downloads, QList<QByteArray>{QByteArray(1, '\0')});
        // Unlike a copied cell, a download brings up no message bar.
        QCOMPARE(BottomBarHost::of(m_table)->currentBar(), nullptr);
    }

    void runsFoldAndUnfold()
    {
        m_table->setActive(true);
        // Neighbouring rows with the same address fold into one line: three "/a" and one "/b" give
        // two lines.
        for (int v = 1; v <= 3; ++v)
            log(QStringLiteral("/a"), {v});
        log(QStringLiteral("/b"));
        OscLogList* list = m_table->list();
        QCOMPARE(m_table->model().lineCount(), 2);
        clickAt(viewport(), list->cellRect(0, OscLogColumn::args).center());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3"));  // the newest stands for the run

        clickAt(viewport(), list->toggleRect(0).center());
        QCOMPARE(m_table->model().lineCount(), 4);
        QCOMPARE(m_table->model().line(0).kind, OscLogLine::Kind::expandedFirst);
        QCOMPARE(m_table->model().line(2).kind, OscLogLine::Kind::expanded);
        // Any line of the unfolded run folds it again; a single row has no toggle.
        clickAt(viewport(), list->toggleRect(2).center());
        QCOMPARE(m_table->model().lineCount(), 2);
        clickAt(viewport(), list->toggleRect(1).center());
        QCOMPARE(m_table->model().lineCount(), 2);
    }

    void filterMenusRegroup()
    {
        m_table->setActive(true);
        // The two "/a" rows are kept apart by the received "/b". With RECEIVED hidden they become
        // neighbours and fold into one line, so a filter has to rebuild the runs and not just skip
        // rows.
        log(QStringLiteral("/a"), {}, Direction::sent);
        log(QStringLiteral("/b"), {}, Direction::received);
        log(QStringLiteral("/a"), {}, Direction::sent);
        QCOMPARE(m_table->model().lineCount(), 3);

        QMenu* menu = m_table->header()->directionMenu();
        QStringList labels;
        for (QAction* a : menu->actions())
            labels << a->text();
        // The order matters below, where SENT is taken as action 0 and RECEIVED as action 1.
        QCOMPARE(labels, (QStringList{"SENT", "RECEIVED"}));
        QStringList statusLabels;
        for (QAction* a : m_table->header()->statusMenu()->actions())
            statusLabels << a->text();
        QCOMPARE(statusLabels, (QStringList{"OK", "ERROR", "FAIL"}));

        // Emitted by hand, as opening the menu would do, so the check marks can be read without a
        // popup on screen.
        emit menu->aboutToShow();
        QVERIFY(menu->actions()[1]->isChecked());
        menu->actions()[1]->trigger();  // RECEIVED off
        QCOMPARE(m_table->model().lineCount(), 1);
        QCOMPARE(m_table->model().line(0).kind, OscLogLine::Kind::collapsed);
        emit menu->aboutToShow();
        QVERIFY(!menu->actions()[1]->isChecked());
        QVERIFY(menu->actions()[0]->isChecked());
    }

    void clearAllKeepsTheFilters()
    {
        // Sets up everything that clearing could touch: rows, a filter, a parked list, a banner
        // and an unfolded run.
        m_table->setActive(true);
        logMany(200);
        waitAtEnd();
        log(QStringLiteral("/a"));
        log(QStringLiteral("/a"));
        // No row here has this status, so only the filter setting changes and the counts below
        // stay the same.
        m_table->toggleStatus(OscStatus::fail);
        bar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        logMany(3, QStringLiteral("/late/"));
        // The last four runs are "/a" and the three "/late/" rows, so runCount() - 4 is the folded
        // "/a": 204 runs, index 200.
        m_table->list()->toggleRequested(m_table->model().runCount() - 4, true);
        QVERIFY(!m_table->model().expandedGroups().isEmpty());
        QCOMPARE(m_table->list()->bannerCount(), 3);

        clickAt(m_table->clearButton(), m_table->clearButton()->rect().center());
        QCOMPARE(m_table->model().size(), 0);
        QCOMPARE(m_table->model().lineCount(), 0);
        QCOMPARE(m_table->newBelow(), 0);
        QCOMPARE(m_table->list()->bannerCount(), 0);
        QVERIFY(m_table->model().expandedGroups().isEmpty());
        QVERIFY(!m_table->model().statusShown(OscStatus::fail));
        QVERIFY(m_table->model().statusShown(OscStatus::ok));
        // Clearing empties the log but doesn't bring the list back to following; that stays as the
        // user left it.
        QVERIFY(!m_table->followBottom());
    }

    void tooltipShowsTheFullTextAboveTheCell()
    {
        m_table->setActive(true);
        // 280 characters, far more than the cell has room for, so the tip must take its text from
        // the row and not from what the cell shows.
        const QString address = QStringLiteral("/send/1/shape/").repeated(20);
        log(address, {1});
        OscLogList* list = m_table->list();
        const QRect cell = list->cellRect(0, OscLogColumn::address);
        QTest::mouseMove(viewport(), cell.center());
        QVERIFY(!list->tip().isShown());  // not before the pointer has rested
        QTRY_VERIFY(list->tip().isShown());
        QCOMPARE(list->tip().text(), address);
        QWidget* bubble = list->tip().bubble();
        // The bubble's geometry is compared in the window's coordinates, so the corner of the cell
        // is mapped there first.
        const QPoint cellTop = viewport()->mapTo(m_window.get(), cell.topLeft());
        QVERIFY(bubble->geometry().bottom() < cellTop.y());
        // Moving to another cell hides the tip at once, so this check doesn't wait.
        QTest::mouseMove(viewport(), list->cellRect(0, OscLogColumn::time).center());
        QVERIFY(!list->tip().isShown());
    }

    // Each tip is as wide as its own text: a longer address after a shorter
    // one shows whole.
    void tipFitsEachText()
    {
        m_table->setActive(true);
        const QString shorter = QStringLiteral("/diag/temp");
        const QString longer = QStringLiteral("/assets/fonts/count/and/a/much/longer/address/than/before");
        log(shorter, {1});
        log(longer, {2});
        OscLogList* list = m_table->list();
        // The order is the point: the short address comes first, so a width kept from its tip
        // would cut off the long one.
        for (int line : {0, 1}) {
            QTest::mouseMove(viewport(), list->cellRect(line, OscLogColumn::address).center());
            QTRY_VERIFY(list->tip().isShown());
            QWidget* bubble = list->tip().bubble();
            const QString text = line == 0 ? shorter : longer;
            QCOMPARE(list->tip().text(), text);
            QTRY_VERIFY(bubble->isVisible());
            // Advances are fractional: a rounded one can be a fraction short.
            const QFontMetricsF fm(bubble->font(), bubble);
            QVERIFY2(fm.horizontalAdvance(text) <= bubble->width() - 16,
                     qPrintable(QStringLiteral("%1 px of text in a %2 px tip")
                                    .arg(fm.horizontalAdvance(text))
                                    .arg(bubble->width())));
        }
    }

    // A tip left open while the list moves under the pointer names the row
    // that is under it, never the one that was.
    void tipFollowsTheRowUnderThePointer()
    {
        m_table->setActive(true);
        logMany(200);
        waitAtEnd();
        OscLogList* list = m_table->list();
        const auto [first, last] = list->visibleLines();
        // A line from the middle is in view in full, which the first and last visible ones may not
        // be.
        const int line = (first + last) / 2;
        const QPoint at = list->cellRect(line, OscLogColumn::address).center();
        QTest::mouseMove(viewport(), at);
        QTRY_VERIFY(list->tip().isShown());
        // Line and address number agree because logMany() filled an empty log with rows that don't
        // fold.
        QCOMPARE(list->tip().text(), QStringLiteral("/m/%1").arg(line));

        logMany(30, QStringLiteral("/later/"));
        QTRY_COMPARE(bar()->value(), bar()->maximum());
        const auto underPointer = [&] {
            const int now = (at.y() + bar()->value()) / OscLogGeometry::kLineHeight;
            return m_table->model().lineEntry(m_table->model().line(now)).address;
        };
        // Proves that the list really moved under the pointer; otherwise the checks below would
        // pass with the old row.
        QVERIFY(underPointer() != QStringLiteral("/m/%1").arg(line));
        QVERIFY(!list->tip().isShown() || list->tip().text() == underPointer());
        // The pointer has not moved since, so the tip has to come back because of the scroll
        // alone.
        QTRY_VERIFY(list->tip().isShown());
        QCOMPARE(list->tip().text(), underPointer());
    }

    // Every filter item shows a checkbox: ticked for a value in the filter
    // set, empty for one that is not.
    void filterItemsShowCheckboxes()
    {
        // Only RECEIVED is switched off, so one picture of the menu holds both a ticked and an
        // unticked item.
        m_table->toggleDirection(Direction::received);
        QMenu* menu = m_table->header()->directionMenu();
        menu->popup(m_window->mapToGlobal(QPoint(20, 40)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Grabbed while the menu is open; the item geometry used below refers to the same layout.
        const QImage shot = menu->grab().toImage();
        menu->hide();
        const auto checkColumn = [&](int index) {
            // The column left of the label, where the box stands.
            const QRect item = menu->actionGeometry(menu->actions()[index]);
            return shot.copy(QRect(item.left(), item.top(), 24, item.height()));
        };
        // Counts the pixels that pass `test`, each adding 1. The checks use rough minimums, so
        // small differences in edge smoothing don't matter.
        const auto inked = [](const QImage& part, const std::function<bool(QColor)>& test) {
            int n = 0;
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x)
                    n += test(part.pixelColor(x, y));
            return n;
        };
        // The menu's background colour, taken near the right edge of the RECEIVED item, away from
        // the box and the label.
        const QColor base = shot.pixelColor(shot.width() - 3, menu->actionGeometry(menu->actions()[1]).center().y());
        // Adds up the differences of the three channels: 20 in each gives 60 and still counts as
        // background, 21 in each gives 63 and counts as drawn.
        const auto differs = [&](QColor c) {
            return std::abs(c.red() - base.red()) + std::abs(c.green() - base.green()) + std::abs(c.blue() - base.blue()) > 60;
        };
        const auto amber = [](QColor c) { return c.red() > 200 && c.green() > 140 && c.green() < 210 && c.blue() < 90; };
        // SENT is shown: a filled, ticked box. RECEIVED is not: an empty box.
        QVERIFY(inked(checkColumn(0), amber) > 40);
        // No amber means no fill or tick. The next check is needed as well, because an item
        // without a box would also pass this one.
        QCOMPARE(inked(checkColumn(1), amber), 0);
        QVERIFY2(inked(checkColumn(1), differs) > 12, "no box beside an unticked item");
    }

    // The rows' status dots: ok green, error red, fail yellow, whatever the
    // declaration order.
    void statusDotsAreFixed()
    {
        // At ratio 1 the pixel (4, 4) lies inside the dot. The glyphs are indexed by the status
        // value, so a reordered enum with an unchanged glyph table would show up here.
        const OscLogGlyphs& glyphs = OscLogGlyphs::forRatio(1);
        const auto centre = [&](OscStatus s) { return glyphs.dot[size_t(s)].toImage().pixelColor(4, 4); };
        const QColor ok = centre(OscStatus::ok);
        const QColor error = centre(OscStatus::error);
        const QColor fail = centre(OscStatus::fail);
        // Only the relation between the channels is checked, so a shade can be adjusted freely.
        // Yellow needs red and green both above blue, and the minimum for green keeps a reddish
        // orange from passing.
        QVERIFY(ok.green() > ok.red() && ok.green() > ok.blue());
        QVERIFY(error.red() > error.green() && error.red() > error.blue());
        QVERIFY(fail.red() > fail.blue() && fail.green() > fail.blue() && fail.green() > 150);
    }

    // Live traffic: the device's messages to untracked addresses and our own
    // sends show up, grouped by address.
    void showsLiveTraffic()
    {
        m_table->setActive(true);
        // Declared after the table is active, and gone before cleanup() destroys the window.
        test::SimulatedLink link;
        QVERIFY(link.connect(/*echoSets=*/true));
        sim::DeviceSim& device = link.sim;
        Network& network = link.network;
        for (int i = 0; i < 3; ++i)
            device.push(QStringLiteral("/diag/temp"), {40 + i});
        // Waiting for the three received rows before sending fixes the order, so the sent row is
        // sure to be the second line.
        QTRY_COMPARE(m_table->model().size(), 3);
        QVERIFY(network.sendOscMessage(QStringLiteral("/send/2/input"), {3}));
        QTRY_COMPARE(m_table->model().size(), 4);

        const OscLogModel& m = m_table->model();
        // Four rows make two lines: the values 40, 41 and 42 share an address and fold, with 42 as
        // the newest standing for them, and our own message follows.
        QCOMPARE(m.lineCount(), 2);
        const OscLogEntry& folded = m.lineEntry(m.line(0));
        QCOMPARE(folded.address, QStringLiteral("/diag/temp"));
        QCOMPARE(folded.argsText, QStringLiteral("42"));
        QCOMPARE(folded.direction, Direction::received);
        QCOMPARE(folded.bytes, QByteArray(1, '\0'));
        const OscLogEntry& sent = m.lineEntry(m.line(1));
        QCOMPARE(sent.address, QStringLiteral("/send/2/input"));
        QCOMPARE(sent.direction, Direction::sent);
        QCOMPARE(sent.argsText, QStringLiteral("3"));
    }
};

// The test class is defined in this source file, so the moc output has to be included below it.
QTEST_MAIN(TestOscLogTable)
#include "tst_osc_log_table.moc"
