// The OSC Log page as the program has it: the shell's destination in the
// shown window, the device's messages arriving over the link, the pointer
// moving as a user moves it.
#include "app/pages/osc_log_table.h"
#include "app/shell/my_home_page.h"
#include "app/shell/page_destinations.h"
#include "app/pages/asset_files_page.h"
#include "tests/support/shell_window.h"
#include "tests/support/sim_assets.h"
#include "tests/support/sim_flash.h"
#include "tests/support/socket_wait.h"

#include <QFontMetricsF>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace velto;

namespace {

// The line that shows `address`, or -1.
int lineOf(const OscLogModel& model, const QString& address)
{
    for (int i = 0; i < model.lineCount(); ++i) {
        if (model.lineEntry(model.line(i)).address == address)
            return i;
    }
    return -1;
}

// Whether the log holds a row for each of `addresses`.
bool logged(const OscLogModel& model, const QStringList& addresses)
{
    QSet<QString> seen;
    for (int i = 0; i < model.size(); ++i)
        seen.insert(model.entry(i).address);
    return std::all_of(addresses.begin(), addresses.end(), [&](const QString& a) { return seen.contains(a); });
}

} // namespace

class TestOscLogShell : public QObject {
    Q_OBJECT

private slots:
    void tipShowsEachWholeAddress_data();
    void tipShowsEachWholeAddress();
};

void TestOscLogShell::tipShowsEachWholeAddress_data()
{
    // Either the device pushes the addresses, or the Files page, visited
    // first, reads the store and its replies are logged.
    QTest::addColumn<bool>("visitFiles");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QSize>("window");
    const QStringList store{QStringLiteral("/assets/fonts/count"), QStringLiteral("/assets/presets/count")};
    QTest::newRow("the store's replies, 1200 x 800") << true << store << QSize(1200, 800);
    QTest::newRow("the store's replies, 1920 x 1200") << true << store << QSize(1920, 1200);
    QTest::newRow("a long address between short ones")
        << false
        << QStringList{QStringLiteral("/diag/temp"), QStringLiteral("/send/1/color/lut3d/status/and/a/longer/tail"),
                       QStringLiteral("/diag/fan/speed")}
        << QSize(1200, 800);
}

// The pointer rests on one address cell, then on the next: each tip holds
// its own address whole, however long the one before it was.
void TestOscLogShell::tipShowsEachWholeAddress()
{
    QFETCH(bool, visitFiles);
    QFETCH(QStringList, addresses);
    QFETCH(QSize, window);
    test::ShellWindow w;
    sim::installAssetHandlers(w.sim, sim::installFlashHandlers(w.sim));
    QVERIFY(w.show(visitFiles ? kFilesIndex : kOscLogIndex, window));
    QVERIFY(w.connect());
    QWidget* page = w.page(kOscLogIndex);
    auto* table = qobject_cast<OscLogTable*>(page) ? qobject_cast<OscLogTable*>(page) : page->findChild<OscLogTable*>();
    QVERIFY(table);
    if (visitFiles) {
        auto* files = qobject_cast<AssetFilesPage*>(w.page(kFilesIndex));
        QVERIFY(files);
        QTRY_VERIFY_WITH_TIMEOUT(logged(table->model(), addresses) && !files->isLoading(), test::kSocketWaitMs);
        w.home->select(kOscLogIndex);
    } else {
        for (const QString& address : addresses)
            w.sim.push(address, {7});
    }
    QTRY_VERIFY_WITH_TIMEOUT(logged(table->model(), addresses), test::kSocketWaitMs);
    QTRY_VERIFY(lineOf(table->model(), addresses.last()) >= 0);
    OscLogList* list = table->list();

    for (const QString& address : addresses) {
        const int line = lineOf(table->model(), address);
        QVERIFY2(line >= 0, qPrintable(address));
        const QPoint at = list->viewport()->mapTo(&w.root, list->cellRect(line, OscLogColumn::address).center());
        QTest::mouseMove(w.root.windowHandle(), at);
        QTRY_VERIFY(list->tip().isShown());
        QCOMPARE(list->tip().text(), address);
        QCOMPARE(list->tip().shownText(), address);
        const QWidget* bubble = list->tip().bubble();
        const qreal needed = QFontMetricsF(bubble->font(), bubble).horizontalAdvance(address);
        QVERIFY2(needed <= bubble->width() - 16,
                 qPrintable(QStringLiteral("%1: %2 px of text in a %3 px tip").arg(address).arg(needed).arg(bubble->width())));
    }
}

QTEST_MAIN(TestOscLogShell)
#include "tst_osc_log_shell.moc"
