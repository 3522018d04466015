/*
 * Drives an OscLogModel through appending, filtering, folding and clearing, and compares what it
 * reports with results worked out independently. Consecutive shown rows on one address form a run,
 * a folded run takes one line, and an unfolded one takes a line per row. Helpers turn short texts
 * into rows and turn the runs back into text, while a plain scan of the entries serves as the
 * reference for the model's incremental bookkeeping. Tests with a matching _data slot are repeated
 * once for each data row. Each test builds its own models, so no state passes between them.
 */
#include "app/link/osc_log_model.h"
#include "app/link/osc_log_records.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace velto;

namespace {

// Rows written as "a> b<! c<": address, > sent or < received, ! for error.
void appendRows(OscLogModel& m, const QString& rows)
{
    // Empty parts are skipped, so extra spaces add no rows. "b<!" gives address "b", received,
    // error; "b>" gives "b", sent, ok.
    for (const QString& token : rows.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        OscLogEntry e;
        // Only the text before the first arrow is the address, so a trailing slash stays part of
        // it: "/a/<" gives "/a/".
        e.address = token.section(QRegularExpression(QStringLiteral("[<>]")), 0, 0);
        e.direction = token.contains(QLatin1Char('>')) ? Direction::sent : Direction::received;
        e.status = token.endsWith(QLatin1Char('!')) ? OscStatus::error : OscStatus::ok;
        m.append(e);
    }
}

// The list as "a2 b1": each run's address and length.
QString runsText(const OscLogModel& m)
{
    // The count follows the address with no separator, so three rows on "/a/2" read "/a/23". Row 0
    // of a run can be read for its address because a run holds at least one shown row.
    QStringList out;
    for (int i = 0; i < m.runCount(); ++i)
        out << m.runEntry(i, 0).address + QString::number(m.run(i).count);
    return out.join(QLatin1Char(' '));
}

// Runs worked out from scratch, to hold the incremental ones against.
QString referenceRuns(const OscLogModel& m)
{
    QStringList out;
    // A count of 0 means no run is open yet, so the empty starting address is never compared with
    // a row or written out.
    QString last;
    int count = 0;
    for (int i = 0; i < m.size(); ++i) {
        // A hidden row is passed over without closing the open run. With received rows hidden, "a>
        // b< a>" therefore counts a twice and gives "a2".
        const OscLogEntry& e = m.entry(i);
        if (!m.shows(e))
            continue;
        if (count > 0 && e.address == last) {
            ++count;
            continue;
        }
        if (count > 0)
            out << last + QString::number(count);
        last = e.address;
        count = 1;
    }
    // The loop writes a run only when a different address follows, so the last one has to be
    // written here. With no shown rows the count is still 0 and the text stays empty.
    if (count > 0)
        out << last + QString::number(count);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Qt Test calls the private slots by name. A failed QCOMPARE or QVERIFY returns from the test
// function at once, so later steps can rely on what earlier checks established.
class TestOscLogModel : public QObject {
    Q_OBJECT

private slots:
    void capKeepsTheNewest()
    {
        OscLogModel m;
        // The bound is inclusive, so 5001 rows go in and exactly one, "/m/0", has to leave. As no
        // two addresses match, each remaining row is a run of its own.
        for (int i = 0; i <= OscLogModel::kMaxEntries; ++i) {
            OscLogEntry e;
            e.address = QStringLiteral("/m/%1").arg(i);
            m.append(e);
        }
        QCOMPARE(m.size(), 5000);
        QCOMPARE(m.entry(0).address, QStringLiteral("/m/1"));
        QCOMPARE(m.entry(4999).address, QStringLiteral("/m/5000"));
        QCOMPARE(m.runCount(), 5000);
        QCOMPARE(m.runEntry(0, 0).address, QStringLiteral("/m/1"));
    }

    // The rows keep what their previews cut within one budget: the newest
    // keep it, the oldest fall back to their previews; the cap and "Clear
    // All" give the bytes back.
    void wholeTextsStayWithinTheBudget()
    {
        OscLogModel m;
        const QByteArray blob(64 * 1024, '\x01');
        // Enough blobs for three times the budget, so about two thirds of the rows have to give up
        // their whole text.
        const int rows = int(3 * kMaxWholeBytes / blob.size());
        for (int i = 0; i < rows; ++i)
            m.append(makeOscLogEntry(QStringLiteral("/b/%1").arg(i), OscArgs{blob}, {}, Direction::received, OscStatus::ok));
        QVERIFY2(m.wholeBytes() <= kMaxWholeBytes, qPrintable(QString::number(m.wholeBytes())));
        // The lower bound catches a model that gives up too much: after trimming, the total has to
        // lie within two blobs' size of the budget.
        QVERIFY(m.wholeBytes() > kMaxWholeBytes - 2 * blob.size());
        QCOMPARE(oscLogWholeArgsText(m.entry(rows - 1)), oscArgsText(OscArgs{blob}));
        QCOMPARE(oscLogWholeArgsText(m.entry(0)), m.entry(0).argsText);
        // Recounts the bytes from the rows themselves, so a running total that drifts from what
        // the rows hold is noticed.
        qsizetype held = 0;
        for (int i = 0; i < m.size(); ++i)
            held += m.entry(i).whole.size();
        QCOMPARE(held, m.wholeBytes());

        // A full log of short rows pushes out each blob row. The short rows keep no whole text, so
        // the total has to come back to exactly 0.
        for (int i = 0; i < OscLogModel::kMaxEntries; ++i)
            m.append(makeOscLogEntry(QStringLiteral("/n"), OscArgs{i}, {}, Direction::sent, OscStatus::ok));
        QCOMPARE(m.wholeBytes(), 0);
        m.append(makeOscLogEntry(QStringLiteral("/b"), OscArgs{blob}, {}, Direction::received, OscStatus::ok));
        QVERIFY(m.wholeBytes() > 0);
        m.clear();
        QCOMPARE(m.wholeBytes(), 0);
    }

    void runs_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("hideReceived");
        QTest::addColumn<bool>("hideError");
        QTest::addColumn<QString>("runs");
        QTest::newRow("three on one address, then another") << "a< a< a< b<" << false << false << "a3 b1";
        QTest::newRow("same address split by another") << "a< b< a<" << false << false << "a1 b1 a1";
        QTest::newRow("received hidden joins the sent rows") << "a> b< a>" << true << false << "a2";
        // The hidden error row shortens the first run to one, but the shown b still splits the a
        // rows. In the next case the row between is itself hidden, so its neighbours join.
        QTest::newRow("error hidden") << "a< a<! b< a<" << false << true << "a1 b1 a1";
        QTest::newRow("error hidden joins") << "a< b<! a<" << false << true << "a2";
        QTest::newRow("everything hidden") << "a< b<" << true << false << "";
        QTest::newRow("address text exact") << "/a< /a/< /a<" << false << false << "/a1 /a/1 /a1";
    }
    void runs()
    {
        QFETCH(QString, rows);
        QFETCH(bool, hideReceived);
        QFETCH(bool, hideError);
        QFETCH(QString, runs);
        // Filters set before the rows and after them give the same runs.
        OscLogModel before;
        before.setDirectionShown(Direction::received, !hideReceived);
        before.setStatusShown(OscStatus::error, !hideError);
        appendRows(before, rows);
        QCOMPARE(runsText(before), runs);

        // Here the rows are already in runs when the filters change, so the model has to regroup
        // existing rows, where the first model could pass over hidden ones as they arrived.
        OscLogModel after;
        appendRows(after, rows);
        after.setDirectionShown(Direction::received, !hideReceived);
        after.setStatusShown(OscStatus::error, !hideError);
        QCOMPARE(runsText(after), runs);
        // Nothing is unfolded, so each run takes one line. This also holds when everything is
        // hidden: 0 lines and 0 runs.
        QCOMPARE(after.lineCount(), after.runCount());
    }

    void foldedRunShowsItsNewestRow()
    {
        OscLogModel m;
        for (int v = 1; v <= 3; ++v) {
            OscLogEntry e;
            e.address = QStringLiteral("/send/1/shape/pos/x");
            e.argsText = QString::number(v);
            m.append(e);
        }
        appendRows(m, QStringLiteral("/other<"));
        QCOMPARE(m.lineCount(), 2);
        const OscLogLine first = m.line(0);
        QCOMPARE(first.kind, OscLogLine::Kind::collapsed);
        // The values 1, 2 and 3 fold into one line, which stands for the last row appended.
        QCOMPARE(m.lineEntry(first).argsText, QStringLiteral("3"));
        QCOMPARE(m.line(1).kind, OscLogLine::Kind::single);

        // Run 0 now takes three lines, oldest first, and "/other" one more. Its value is empty
        // because appendRows sets no argument text.
        m.setExpanded(0, true);
        QCOMPARE(m.lineCount(), 4);
        QList<OscLogLine::Kind> kinds;
        QStringList values;
        for (int i = 0; i < 4; ++i) {
            kinds << m.line(i).kind;
            values << m.lineEntry(m.line(i)).argsText;
        }
        using K = OscLogLine::Kind;
        QCOMPARE(kinds, (QList<K>{K::expandedFirst, K::expanded, K::expanded, K::single}));
        QCOMPARE(values, (QStringList{"1", "2", "3", ""}));
        QCOMPARE(m.firstLineOfRun(1), 3);

        m.setExpanded(0, false);
        QCOMPARE(m.lineCount(), 2);
    }

    void expandedRunWithHiddenRowsBetween()
    {
        OscLogModel m;
        const QStringList rows{"a>", "b<", "a>", "b<", "a>"};
        for (int i = 0; i < rows.size(); ++i) {
            OscLogEntry e;
            e.address = rows[i].left(1);
            e.direction = rows[i].endsWith(QLatin1Char('>')) ? Direction::sent : Direction::received;
            e.argsText = QString::number(i);
            m.append(e);
        }
        // Hiding the b rows joins the entries at 0, 2 and 4 into one run. Its lines have to step
        // over the hidden entries between them, so a start position plus an offset would land on
        // the wrong row.
        m.setDirectionShown(Direction::received, false);
        m.setExpanded(0, true);
        QCOMPARE(m.lineCount(), 3);
        QCOMPARE(m.lineEntry(m.line(1)).argsText, QStringLiteral("2"));
        QCOMPARE(m.lineEntry(m.line(2)).argsText, QStringLiteral("4"));
    }

    void clearKeepsFilters()
    {
        OscLogModel m;
        appendRows(m, QStringLiteral("a< a< b>"));
        m.setExpanded(0, true);
        m.setStatusShown(OscStatus::fail, false);
        m.clear();
        QCOMPARE(m.size(), 0);
        QCOMPARE(m.lineCount(), 0);
        QVERIFY(m.expandedGroups().isEmpty());
        QVERIFY(!m.statusShown(OscStatus::fail));
        QVERIFY(m.statusShown(OscStatus::ok) && m.directionShown(Direction::sent));
        // Two fresh rows show that grouping starts anew after clearing: a run left over from
        // before would make the count larger than 2.
        appendRows(m, QStringLiteral("a< a<"));
        QCOMPARE(runsText(m), QStringLiteral("a2"));
    }

    // Appending and trimming at the cap keep the runs exactly as working them
    // out from scratch would, whatever the filters.
    void incrementalRunsMatchFromScratch_data()
    {
        QTest::addColumn<bool>("hideReceived");
        QTest::addColumn<bool>("hideError");
        QTest::newRow("no filter") << false << false;
        QTest::newRow("received hidden") << true << false;
        QTest::newRow("error hidden") << false << true;
    }
    void incrementalRunsMatchFromScratch()
    {
        QFETCH(bool, hideReceived);
        QFETCH(bool, hideError);
        OscLogModel m;
        m.setDirectionShown(Direction::received, !hideReceived);
        m.setStatusShown(OscStatus::error, !hideError);
        // The fixed seed gives the same rows on each run of the test, so a failure can be
        // repeated.
        QRandomGenerator rng(7);
        for (int i = 0; i < 12000; ++i) {
            OscLogEntry e;
            // Few addresses, so long runs form and get cut at the front.
            e.address = QStringLiteral("/a/%1").arg(rng.bounded(3));
            e.direction = rng.bounded(2) ? Direction::sent : Direction::received;
            e.status = rng.bounded(4) == 0 ? OscStatus::error : OscStatus::ok;
            m.append(e);
            // Both texts walk the whole log, so they are compared only now and then, and after
            // each of the last nine rows. From the 5001st row on, each append also drops a row at
            // the front.
            if (i % 997 == 0 || i > 11990)
                QCOMPARE(runsText(m), referenceRuns(m));
        }
        QCOMPARE(m.size(), 5000);
        // Every run's rows are shown rows on its address.
        for (int r = 0; r < m.runCount(); ++r) {
            for (int k = 0; k < m.run(r).count; ++k) {
                const OscLogEntry& e = m.runEntry(r, k);
                QVERIFY(m.shows(e));
                QCOMPARE(e.address, m.runEntry(r, 0).address);
            }
        }
    }

    // A frame's rows appended together end exactly as appended one by one:
    // the same rows in the same order, the same runs, and the same rows
    // keeping their wholes, also when a batch alone passes the cap or the
    // budget.
    void framesOfRowsMatchRowByRow_data()
    {
        QTest::addColumn<bool>("hideReceived");
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("small frames") << false << QList<int>{1, 3, 2, 40, 1, 17};
        QTest::newRow("a frame past the cap") << false << QList<int>{10, 6500, 3};
        // The first batch fills the log exactly without dropping anything; the single row after it
        // is the first to push one out.
        QTest::newRow("full log, then frames") << false << QList<int>{5000, 1, 250, 4999, 2};
        QTest::newRow("received hidden") << true << QList<int>{7, 5200, 60, 1};
    }
    void framesOfRowsMatchRowByRow()
    {
        QFETCH(bool, hideReceived);
        QFETCH(QList<int>, batches);
        OscLogModel together;
        OscLogModel oneByOne;
        together.setDirectionShown(Direction::received, !hideReceived);
        oneByOne.setDirectionShown(Direction::received, !hideReceived);
        QRandomGenerator rng(11);
        // Every fortieth row cuts its preview and keeps a whole: enough to
        // pass the budget within one batch.
        const QByteArray blob(96 * 1024, '\x02');
        int n = 0;
        for (const int size : batches) {
            OscLogRows rows;
            for (int i = 0; i < size; ++i, ++n) {
                // The running number comes first in the arguments, which lets the last check
                // identify the newest row by the text before the first comma.
                const OscArgs args = n % 40 == 0 ? OscArgs{n, blob} : OscArgs{n};
                const Direction d = rng.bounded(2) ? Direction::sent : Direction::received;
                OscLogEntry e = makeOscLogEntry(QStringLiteral("/a/%1").arg(rng.bounded(3)), args, {}, d, OscStatus::ok);
                // The row is copied into one model before it is moved into the batch; the other
                // order would append a moved-from entry.
                oneByOne.append(e);
                rows.push_back(std::move(e));
            }
            together.append(std::move(rows));
            QCOMPARE(together.size(), oneByOne.size());
            QCOMPARE(runsText(together), runsText(oneByOne));
            QCOMPARE(together.wholeBytes(), oneByOne.wholeBytes());
        }
        QVERIFY(together.wholeBytes() <= kMaxWholeBytes);
        for (int i = 0; i < together.size(); ++i) {
            QCOMPARE(together.entry(i).argsText, oneByOne.entry(i).argsText);
            // Equal totals could still hide different rows keeping their whole texts, so the sizes
            // are compared row by row too.
            QCOMPARE(together.entry(i).whole.size(), oneByOne.entry(i).whole.size());
        }
        QCOMPARE(together.entry(together.size() - 1).argsText.section(u',', 0, 0), QString::number(n - 1));
        QCOMPARE(runsText(together), referenceRuns(together));
    }

    // However often the log fills, is cleared and fills again, it keeps the
    // newest rows in order, and runs cut at the front, also unfolded ones,
    // hold exactly their remaining shown rows. A batch of 0 stands for
    // "Clear All".
    void newestRowsStayAcrossManyFills_data()
    {
        QTest::addColumn<QList<int>>("batches");
        QTest::addColumn<bool>("hideReceived");
        QTest::addColumn<int>("runLength");
        const int cap = OscLogModel::kMaxEntries;
        // The parentheses matter: they make a list of 15007 ones, whereas braces would make a list
        // of two numbers.
        QTest::newRow("one row at a time, three times round") << QList<int>(3 * cap + 7, 1) << false << 7;
        QTest::newRow("frames round and round") << QList<int>{999, 4001, 1, 2500, 7000, 13} << false << 40;
        QTest::newRow("cleared when full, then past the cap") << QList<int>{cap, 300, 0, 10, cap} << false << 3;
        QTest::newRow("cleared half full") << QList<int>{cap + 2, 0, 2600, 2600} << false << 1000;
        QTest::newRow("received hidden") << QList<int>{4990, 17, 4000, 1, 1, 3000} << true << 9;
        // All 9000 rows share "/r/0", so the one run is cut at the front while it still grows, and
        // ends with the 5000 rows from 4000 on.
        QTest::newRow("one run longer than the log") << QList<int>{3000, 3000, 3000} << false << 100000;
    }
    void newestRowsStayAcrossManyFills()
    {
        QFETCH(QList<int>, batches);
        QFETCH(bool, hideReceived);
        QFETCH(int, runLength);
        OscLogModel m;
        m.setDirectionShown(Direction::received, !hideReceived);
        int n = 0;
        int firstKept = 0;  // the oldest row the log should still hold
        // The number keeps counting through a clear, so the argument texts identify rows across
        // the whole test. Every third row is received, so with those hidden a full run of 9 shows
        // 6.
        const auto row = [&](int i) {
            OscLogEntry e;
            e.address = QStringLiteral("/r/%1").arg(i / runLength);
            e.direction = i % 3 == 0 ? Direction::received : Direction::sent;
            e.argsText = QString::number(i);
            return e;
        };
        for (const int size : batches) {
            if (size == 0) {
                m.clear();
                // Everything numbered below n is gone now. The maximum taken further down keeps
                // this floor until the cap passes it: after a clear at 5300, 10 rows leave it at
                // 5300, and 5000 more move it to 5310.
                firstKept = n;
                continue;
            }
            OscLogRows rows;
            for (int i = 0; i < size; ++i)
                rows.push_back(row(n++));
            // Batches of one go through the single-row append and larger ones through the batch
            // append, so both overloads face the same expectations.
            if (size == 1)
                m.append(std::move(rows.front()));
            else
                m.append(std::move(rows));
            firstKept = std::max(firstKept, n - OscLogModel::kMaxEntries);
            QCOMPARE(m.size(), n - firstKept);
            QCOMPARE(m.entry(0).argsText, QString::number(firstKept));
            QCOMPARE(m.entry(m.size() - 1).argsText, QString::number(n - 1));
        }
        for (int i = 0; i < m.size(); ++i)
            QCOMPARE(m.entry(i).argsText, QString::number(firstKept + i));
        QCOMPARE(runsText(m), referenceRuns(m));

        // The first run, cut by the cap, and the last, unfolded: their lines
        // are their shown rows, oldest first.
        QVERIFY(m.runCount() > 0);
        // With a single run this is 0 as well, and the same run is then unfolded and checked
        // twice.
        const int last = m.runCount() - 1;
        m.setExpanded(0, true);
        m.setExpanded(last, true);
        // Collecting by address over the whole log finds exactly one run, because the row numbers
        // only rise and an address never returns once its run has ended. In "frames round and
        // round" the first run keeps rows 9514 to 9519 of "/r/237".
        const auto shownRowsOf = [&](int run) {
            QStringList texts;
            const QString address = m.runEntry(run, 0).address;
            for (int i = 0; i < m.size(); ++i) {
                const OscLogEntry& e = m.entry(i);
                if (m.shows(e) && e.address == address)
                    texts << e.argsText;
            }
            return texts;
        };
        for (const int run : {0, last}) {
            QStringList lines;
            const int first = m.firstLineOfRun(run);
            // A run with one shown row takes one line even when it is marked as unfolded.
            const int count = m.run(run).count >= 2 ? m.run(run).count : 1;
            for (int l = first; l < first + count; ++l) {
                QCOMPARE(m.line(l).run, run);
                lines << m.lineEntry(m.line(l)).argsText;
            }
            QCOMPARE(lines, shownRowsOf(run));
        }
        int lines = 0;
        for (int r = 0; r < m.runCount(); ++r)
            lines += (m.isExpanded(r) && m.run(r).count >= 2) ? m.run(r).count : 1;
        QCOMPARE(m.lineCount(), lines);
    }

    void expandedPositionsStayWhenTheFrontGoes()
    {
        OscLogModel m;
        // Run 0 is one row that the cap will drop; run 1 is a pair.
        appendRows(m, QStringLiteral("x< a< a<"));
        // Together with the three rows above, these fill the log to exactly 5000 without dropping
        // any. Each has its own address, so only the pair can gain a line by unfolding.
        for (int i = 0; i < OscLogModel::kMaxEntries - 3; ++i)
            appendRows(m, QStringLiteral("b%1<").arg(i));
        m.setExpanded(1, true);
        QCOMPARE(m.lineCount(), m.runCount() + 1);
        // This row pushes out x, and the pair moves from position 1 to 0. The unfolded mark stays
        // with the position, so the pair is folded again and the line count equals the run count.
        appendRows(m, QStringLiteral("y<"));
        // Position 1 now names the run after the pair, which has one row.
        QCOMPARE(m.runEntry(0, 0).address, QStringLiteral("a"));
        QVERIFY(m.isExpanded(1));
        QCOMPARE(m.line(0).kind, OscLogLine::Kind::collapsed);
        QCOMPARE(m.lineCount(), m.runCount());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOscLogModel)
#include "tst_osc_log_model.moc"
