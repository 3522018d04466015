// The System page's layout: the unit from the page's width, the 7 : 5 row
// of equal heights, vertical scrolling only, and the shell's destination.
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_registry.h"
#include "app/pages/system_page.h"
#include "app/shell/page_destinations.h"
#include "app/system/format/video_format_selection_section.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velto;

// Lays out a fresh SystemPage at a chosen size in each layout test, without a window appearing,
// and compares the resulting geometry with numbers worked out from the page's unit u. The size is
// set before show(), and the tests that measure the cards run the event loop once first, so that
// pending layout requests are done. Positions may be a pixel off, since widgets sit on whole
// pixels while u need not be whole. The last test takes its page from the shell's destination list
// instead.
class SystemPageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void unitFollowsTheWidth_data();
    void unitFollowsTheWidth();
    void lowerRowSplitsSevenToFive_data();
    void lowerRowSplitsSevenToFive();
    void lowerCardsEndAtTheSameHeight();
    void scrollsVerticallyOnly();
    void shellDestinationMakesThePage();
};

void SystemPageTest::unitFollowsTheWidth_data()
{
    // The rows fit width / 100 held between 6 and 20: 500 would give 5 and is raised to 6, 2400
    // would give 24 and is lowered to 20.
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("u");
    QTest::newRow("600 gives 6") << 600 << 6.0;
    QTest::newRow("500 gives 6") << 500 << 6.0;
    QTest::newRow("1200 gives 12") << 1200 << 12.0;
    QTest::newRow("1500 gives 15") << 1500 << 15.0;
    QTest::newRow("2400 gives 20") << 2400 << 20.0;
}

void SystemPageTest::unitFollowsTheWidth()
{
    QFETCH(int, width);
    QFETCH(double, u);
    SystemPage page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(width, 800);
    page.show();
    QCOMPARE(page.tokens().u(), u);
    // The cards below read the page's unit, not the default.
    QCOMPARE(GridProvider::of(page.videoFormat()).u(), u);
}

void SystemPageTest::lowerRowSplitsSevenToFive_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("1200") << 1200;
    QTest::newRow("900") << 900;
    QTest::newRow("2000") << 2000;
}

void SystemPageTest::lowerRowSplitsSevenToFive()
{
    QFETCH(int, width);
    SystemPage page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(width, 800);
    page.show();
    QCoreApplication::processEvents();
    const double u = page.tokens().u();
    const QRect format = page.videoFormat()->geometry();
    const QRect sync = page.syncSettingsSlot()->geometry();
    // Padding 3u; a gutter of 2u between the cells.
    QVERIFY(std::abs(page.lowerRow()->mapTo(&page, QPoint(0, 0)).x() - 3 * u) <= 1);
    // QRect::right() is left + width - 1, hence the extra 1 in the gap.
    QVERIFY(std::abs(sync.left() - format.right() - 1 - 2 * u) <= 1);
    const double inner = page.lowerRow()->width();
    // Each card gives up half of the 2u gutter, so its width plus u is its share of the twelfths.
    // With u = 12 and a row 1128 wide, the cards are 658 - 12 = 646 and 470 - 12 = 458, and 646 +
    // 24 + 458 = 1128.
    QVERIFY(std::abs(format.width() + u - inner * 7 / 12) <= 1);
    QVERIFY(std::abs(sync.width() + u - inner * 5 / 12) <= 1);
    // The overview's place is above, full width, 2u over the row.
    const QRect overview = page.overviewSlot()->geometry();
    QCOMPARE(page.overviewSlot()->parentWidget()->width(), page.lowerRow()->width());
    QVERIFY(std::abs(page.lowerRow()->y() - (page.overviewSlot()->parentWidget()->y() + overview.height() + 2 * u)) <= 1);
}

void SystemPageTest::lowerCardsEndAtTheSameHeight()
{
    SystemPage page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1200, 800);
    page.show();
    // A taller card in the sync place: the format card grows to match.
    auto* tall = new QWidget;
    tall->setFixedHeight(700);
    page.syncSettingsSlot()->layout()->addWidget(tall);
    QCoreApplication::processEvents();
    QCOMPARE(page.videoFormat()->height(), page.syncSettingsSlot()->height());
    // Equal heights alone would also hold if both cards had stayed short.
    QVERIFY(page.videoFormat()->height() >= 700);
}

void SystemPageTest::scrollsVerticallyOnly()
{
    SystemPage page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(900, 300);
    page.show();
    QCoreApplication::processEvents();
    QScrollArea* scroll = page.scrollArea();
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // With the horizontal bar off, content wider than the viewport would be cut off with no sign
    // of it.
    QCOMPARE(scroll->widget()->width(), scroll->viewport()->width());
}

void SystemPageTest::shellDestinationMakesThePage()
{
    QWidget parent;
    // Declared after the parent, so the page is deleted first and leaves the parent's children
    // before the parent deletes those.
    std::unique_ptr<QWidget> made(pageDestinations().front().makePage(&parent));
    QCOMPARE(pageDestinations().front().label, QStringLiteral("System"));
    auto* page = qobject_cast<SystemPage*>(made.get());
    QVERIFY(page);
    QVERIFY(page->findChild<VideoFormatSelectionSection*>());
    QVERIFY(page->findChild<QFrame*>(QStringLiteral("systemOverviewSlot")));
    QVERIFY(page->findChild<QFrame*>(QStringLiteral("syncSettingsSlot")));
}

QTEST_MAIN(SystemPageTest)
#include "tst_system_page.moc"
