// The Setup page: its cards in their places (About on top, Network Setup
// beside Configuration with Front Panel and Firmware Update under it, the
// diagnostics at the foot), the page's flag reaching the diagnostics, and
// the page at work against the simulator.
#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_registry.h"
#include "app/system/setup/file_management_section.h"
#include "app/pages/setup_page.h"
#include "app/system/setup/about_section.h"
#include "app/system/setup/device_diagnostics_section.h"
#include "app/system/firmware/firmware_update_section.h"
#include "app/system/setup/front_panel_section.h"
#include "app/system/setup/diagnostics_text_view.h"
#include "app/system/setup/network_setup_section.h"
#include "tests/support/shell_window.h"
#include "tests/support/sim_device_settings.h"
#include "tests/support/sim_firmware.h"
#include "app/system/firmware/firmware_update_view.h"
#include "tests/support/sim_diagnostics.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace velto;

namespace {

QRect inPage(const QWidget* w, const QWidget* page)
{
    return QRect(w->mapTo(page, QPoint(0, 0)), w->size());
}

} // namespace

class SetupPageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void cardsInTheirPlaces_data();
    void cardsInTheirPlaces();
    void activeReachesTheDiagnostics();
    void worksAgainstTheDevice();
    void asksOnEveryConnection_data();
    void asksOnEveryConnection();
    void textFollowsTheGridUnit_data();
    void textFollowsTheGridUnit();
};

void SetupPageTest::cardsInTheirPlaces_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("1200") << 1200;
    QTest::newRow("900") << 900;
}

void SetupPageTest::cardsInTheirPlaces()
{
    QFETCH(int, width);
    test::SimulatedDevice device;
    device.showColumn({width, 900})->addWidget(new SetupPage);
    auto* page = device.root.findChild<SetupPage*>();
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));
    QCoreApplication::processEvents();
    const QRect about = inPage(page->about(), page);
    const QRect network = inPage(page->networkSetup(), page);
    const QRect configuration = inPage(page->configuration(), page);
    const QRect front = inPage(page->frontPanel(), page);
    const QRect firmware = inPage(page->firmware(), page);
    const QRect diagnostics = inPage(page->diagnostics(), page);
    QVERIFY(about.bottom() < network.top());
    QVERIFY(network.right() < configuration.left());
    QVERIFY(configuration.bottom() < front.top());
    // Front panel and firmware: side by side, equal widths and heights.
    QCOMPARE(front.top(), firmware.top());
    QVERIFY(front.right() < firmware.left());
    QVERIFY(qAbs(front.width() - firmware.width()) <= 1);
    QCOMPARE(front.height(), firmware.height());
    QVERIFY(front.bottom() < diagnostics.top());
    QVERIFY(diagnostics.width() > network.width() * 2 - 1);
    // The configuration card keeps its title.
    LabeledCard* card = nullptr;
    for (QWidget* w = page->configuration(); w && !card; w = w->parentWidget())
        card = qobject_cast<LabeledCard*>(w);
    QVERIFY(card);
    QCOMPARE(card->title(), QStringLiteral("Configuration"));
}

void SetupPageTest::activeReachesTheDiagnostics()
{
    SetupPage page;
    QVERIFY(!page.diagnostics()->active());
    page.setActive(true);
    QVERIFY(page.diagnostics()->active());
    page.setActive(false);
    QVERIFY(!page.diagnostics()->active());
}

void SetupPageTest::worksAgainstTheDevice()
{
    test::SimulatedDevice device;
    auto* diagnostics = sim::installDiagnosticsHandlers(device.sim);
    auto* settings = sim::installDeviceSettingsHandlers(device.sim);
    diagnostics->setText("\x1B[32mready\x1B[0m");
    settings->setLocked(true);
    auto* page = new SetupPage;
    device.showColumn({1200, 900})->addWidget(page);
    page->setActive(true);
    QVERIFY(device.connect());
    QVERIFY(test::waitOnSocket([&] { return page->diagnostics()->text() == QStringLiteral("\x1B[32mready\x1B[0m"); }));
    QVERIFY(test::waitOnSocket([&] { return page->frontPanel()->locked(); }));
    QCOMPARE(page->networkSetup()->apply(), 6);
    QVERIFY(test::waitOnSocket([&] { return settings->applied().has_value(); }));
}

void SetupPageTest::asksOnEveryConnection_data()
{
    // 0: the window is shown, then the link connects; 1: the window is
    // built, the link connects, then it is shown; 2: the link is up before
    // the pages are built.
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("shownPage");
    QTest::newRow("window first, on System") << 0 << 0;
    QTest::newRow("window first, on Setup") << 0 << 6;
    QTest::newRow("built, connected, then shown on System") << 1 << 0;
    QTest::newRow("built, connected, then shown on Setup") << 1 << 6;
    QTest::newRow("link up before the pages, on System") << 2 << 0;
    QTest::newRow("link up before the pages, on Setup") << 2 << 6;
}

// The cards that ask the device on each connection ask on the first one
// too, however the start-up orders building the pages and connecting, and
// again after the device comes back.
void SetupPageTest::asksOnEveryConnection()
{
    QFETCH(int, order);
    QFETCH(int, shownPage);
    constexpr int kSetup = 6;
    test::ShellWindow w;
    auto* firmware = sim::installFirmwareHandlers(w.sim);
    firmware->setVersion(QStringLiteral("2.7.1"));
    (void)sim::installDiagnosticsHandlers(w.sim);
    (void)sim::installDeviceSettingsHandlers(w.sim);
    if (order == 0) {
        QVERIFY(w.show(shownPage));
        QVERIFY(w.connect());
    } else {
        if (order == 1)
            QVERIFY(w.build());
        QVERIFY(w.connect());
        QVERIFY(w.show(shownPage));
    }
    const QStringList asked{FirmwareUpdateSection::kVersionAddress, FrontPanelSection::kBrightness,
                            FrontPanelSection::kLocked};
    for (const QString& address : asked)
        QVERIFY2(test::waitOnSocket([&] { return !w.sim.receivedOn(address).isEmpty(); }), qPrintable(address));

    auto* page = w.page(kSetup)->findChild<SetupPage*>();
    if (!page)
        page = qobject_cast<SetupPage*>(w.page(kSetup));
    QVERIFY(page);
    QVERIFY(test::waitOnSocket([&] { return page->firmware()->view()->versionText() == QStringLiteral("2.7.1"); }));
    // Once each, however many ways the card met the link.
    for (const QString& address : asked)
        QCOMPARE(w.sim.receivedOn(address).size(), 1);

    // The device goes and comes back: each asks once more.
    w.sim.clearReceived();
    w.network.disconnect();
    QVERIFY(w.connect());
    for (const QString& address : asked)
        QVERIFY2(test::waitOnSocket([&] { return w.sim.receivedOn(address).size() == 1; }), qPrintable(address));
}

void SetupPageTest::textFollowsTheGridUnit_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1200 x 800") << QSize(1200, 800);
    QTest::newRow("1400 x 1000") << QSize(1400, 1000);
}

// The About, Front Panel and Diagnostics cards size their text from the
// page's u as the shell lays the page out, not from the grid a card has
// before it is placed.
void SetupPageTest::textFollowsTheGridUnit()
{
    QFETCH(QSize, window);
    test::ShellWindow w;
    constexpr int kSetup = 6;
    QVERIFY(w.show(kSetup, window));
    auto* page = w.page(kSetup)->findChild<SetupPage*>();
    if (!page)
        page = qobject_cast<SetupPage*>(w.page(kSetup));
    QVERIFY(page);
    const qreal u = GridProvider::of(page->about(), 1000).u();
    QVERIFY(u > 0);
    const auto pixels = [](qreal size) { return int(std::lround(size)); };

    QLabel* version = nullptr;
    for (QLabel* l : page->about()->findChildren<QLabel*>()) {
        if (l->text() == page->about()->versionLine())
            version = l;
    }
    QVERIFY(version);
    QCOMPARE(version->font().pixelSize(), pixels(1.3 * u));

    QLabel* led = nullptr;
    for (QLabel* l : page->frontPanel()->findChildren<QLabel*>()) {
        if (l->text() == QLatin1String("LED Brightness"))
            led = l;
    }
    QVERIFY(led);
    QCOMPARE(led->font().pixelSize(), pixels(1.3 * GridProvider::of(page->frontPanel(), 1000).u()));

    const qreal du = GridProvider::of(page->diagnostics(), 1000).u();
    QCOMPARE(page->diagnostics()->view()->font().pixelSize(), int(std::clamp(0.92 * du, 11.0, 14.0)));
}

QTEST_MAIN(SetupPageTest)
#include "tst_setup_page.moc"
