#include "app/shell/app_root.h"
#include "app/link/discovery.h"
#include "app/shell/my_home_page.h"
#include "app/shell/nav_rail.h"
#include "app/link/network.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/pages/send_page.h"
#include "app/pages/setup_page.h"
#include "app/send/send3_rotation_overlay.h"

#include "tests/support/frame_wait.h"
#include "tests/support/pointer_input.h"
#include "tests/support/shell_window.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

using namespace velto;

namespace {

struct Shell {
    Network network;
    AppRoot root{&network};
    MyHomePage* home;
    explicit Shell(int width = 1200)
    {
        root.resize(width, 800);
        home = new MyHomePage(&root);
        root.setContent(home);
        root.show();
        if (!QTest::qWaitForWindowExposed(&root))
            qWarning("the window was not shown");
    }
};

// A control that keeps the last value it was handed.
class Probe : public QWidget {
public:
    explicit Probe(QWidget* parent)
        : QWidget(parent)
        , binding(new OscBinding(this, [this](const OscArgs& a) {
            last = a;
            return OscStatus::ok;
        }))
    {
    }
    OscBinding* binding;
    OscArgs last;
};

// The share of pixels of `rect` that differ by more than a little between
// what the window shows and a fresh rendering of its widgets as they are.
double staleShare(test::ShellWindow& w, const QRect& rect)
{
    const QImage shown = w.onScreen().copy(rect).convertToFormat(QImage::Format_RGB32);
    const QImage fresh = w.root.grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.isNull() || shown.size() != fresh.size())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = fresh.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 12)
                ++differing;
        }
    }
    return double(differing) / (qint64(shown.width()) * shown.height());
}

// Paint events in the window, inside `inside` and elsewhere.
class PaintsIn : public QObject {
public:
    explicit PaintsIn(QWidget* inside) : m_inside(inside) { qApp->installEventFilter(this); }
    ~PaintsIn() override { qApp->removeEventFilter(this); }

    int inside = 0;
    int elsewhere = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto* w = static_cast<QWidget*>(watched);
            ++(w == m_inside || m_inside->isAncestorOf(w) ? inside : elsewhere);
        }
        return false;
    }

private:
    QWidget* m_inside;
};

} // namespace

class HomePageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void railWidth_data();
    void railWidth();
    void startsOnSystemDimmedUnderOverlay();
    void demoModeLiftsOverlayAndShowsBanner();
    void pagesAreBuiltOnceAndSetupActiveOnlyWhenShown();
    void hiddenPagesBindAndFollowEachOther();
    void overlayLeavesTheScreenOnceConnected_data();
    void overlayLeavesTheScreenOnceConnected();
    void everyPageIsBuiltBeforeTheDeviceSpeaks_data();
    void everyPageIsBuiltBeforeTheDeviceSpeaks();
    void aPressTakenAwayIsNoTap_data();
    void aPressTakenAwayIsNoTap();
    void theRailPaintsNothingWhileValuesStream();
};

void HomePageTest::railWidth_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("rail");
    QTest::newRow("999 -> collapsed 84") << 999 << 84;
    QTest::newRow("1000 -> extended 190") << 1000 << 190;
    QTest::newRow("1600 -> extended 190") << 1600 << 190;
}

void HomePageTest::railWidth()
{
    QFETCH(int, windowWidth);
    QFETCH(int, rail);
    Shell s(windowWidth);
    QTRY_COMPARE(s.home->width(), windowWidth);
    QCOMPARE(s.home->railWidth(), rail);
    QCOMPARE(s.home->isRailExtended(), rail == 190);
}

void HomePageTest::startsOnSystemDimmedUnderOverlay()
{
    Shell s;
    QCOMPARE(s.home->selectedIndex(), 0);
    QVERIFY(s.home->isDimmed());
    QCOMPARE(s.home->pageOpacity(), MyHomePage::kDimmedOpacity);
    QVERIFY(s.home->overlay()->isVisible());
    QCOMPARE(s.home->overlay()->geometry(), s.home->pageArea()->rect());
    QVERIFY(!s.home->demoBanner()->isVisible());
}

void HomePageTest::demoModeLiftsOverlayAndShowsBanner()
{
    Shell s;
    s.root.discovery()->enterDemoMode();
    QVERIFY(!s.home->isDimmed());
    QVERIFY(!s.home->overlay()->isVisible());
    QVERIFY(s.home->demoBanner()->isVisible());
    QCOMPARE(s.home->pageOpacityTarget(), 1.0);
    // The fade runs rather than jumping.
    QVERIFY(s.home->pageOpacity() < 1.0);
    QTRY_COMPARE(s.home->pageOpacity(), 1.0);

    QTest::mouseClick(s.home->demoBanner(), Qt::LeftButton);
    QVERIFY(!s.root.discovery()->demoMode());
    QVERIFY(s.home->overlay()->isVisible());
    QVERIFY(!s.home->demoBanner()->isVisible());
    QTRY_COMPARE(s.home->pageOpacity(), MyHomePage::kDimmedOpacity);
}

void HomePageTest::pagesAreBuiltOnceAndSetupActiveOnlyWhenShown()
{
    Shell s;
    QWidget* send2 = s.home->page(2);
    auto* setup = qobject_cast<SetupPage*>(s.home->page(6));
    QVERIFY(setup);
    QVERIFY(!setup->active());
    s.home->select(6);
    QVERIFY(setup->active());
    s.home->select(8);
    QVERIFY(!setup->active());
    s.home->select(2);
    QCOMPARE(s.home->page(2), send2);
    s.home->select(42);
    QCOMPARE(s.home->selectedIndex(), 8);
}

void HomePageTest::hiddenPagesBindAndFollowEachOther()
{
    Shell s;
    auto* send1 = qobject_cast<SendPage*>(s.home->page(1));
    auto* send2 = qobject_cast<SendPage*>(s.home->page(2));
    QVERIFY(send1 && send2);
    auto* a = new Probe(new OscPathSegment("shape/pos/x", nullptr, send2->content()));
    auto* b = new Probe(new OscPathSegment("shape/pos/x", nullptr, send2->content()));
    auto* other = new Probe(new OscPathSegment("shape/pos/x", nullptr, send1->content()));
    // Neither page is shown; the controls bind all the same.
    QTRY_VERIFY(a->binding->isBound() && b->binding->isBound() && other->binding->isBound());
    QCOMPARE(a->binding->oscAddress(), QStringLiteral("/send/2/shape/pos/x"));
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    (void)a->binding->sendOsc(0.25);
    QCOMPARE(b->last, (OscArgs{0.25}));
    QVERIFY(other->last.isEmpty());
}

void HomePageTest::overlayLeavesTheScreenOnceConnected_data()
{
    QTest::addColumn<bool>("dropFirst");
    QTest::newRow("first connection, System page") << false;
    QTest::newRow("device silent past the watchdog, then back") << true;
}

// The window as the program shows it, the device answering only after it
// is up: once the link is up, what is on screen is the page as it is now,
// neither dimmed nor under the overlay's last picture.
void HomePageTest::overlayLeavesTheScreenOnceConnected()
{
    QFETCH(bool, dropFirst);
    test::ShellWindow w(true);
    QVERIFY(w.show(0));
    QVERIFY(w.home->overlay()->isVisible());
    QVERIFY(w.connect());
    if (dropFirst) {
        QTRY_COMPARE(w.home->pageOpacity(), 1.0);
        w.sim.setSilent(true);
        w.advance(12s);
        QVERIFY(!w.network.isConnected());
        QVERIFY(w.home->overlay()->isVisible());
        QTRY_COMPARE(w.home->pageOpacity(), MyHomePage::kDimmedOpacity);
        w.sim.setSilent(false);
        QVERIFY(w.connect());
    }
    QVERIFY(!w.home->overlay()->isVisible());
    QTRY_COMPARE(w.home->pageOpacity(), 1.0);
    const QRect area = w.onScreenRect(w.home->pageArea());
    QTRY_VERIFY2(staleShare(w, area) < 0.1, qPrintable(QString::number(staleShare(w, area))));
}

void HomePageTest::everyPageIsBuiltBeforeTheDeviceSpeaks_data()
{
    QTest::addColumn<bool>("linkFirst");
    QTest::newRow("first frame, then the link") << false;
    QTest::newRow("the link before the first frame") << true;
}

// The pages not shown are built after the first frame, yet every one has
// its addresses and sends its queries before the device says anything: a
// page first opened after the device's values came shows them.
void HomePageTest::everyPageIsBuiltBeforeTheDeviceSpeaks()
{
    QFETCH(bool, linkFirst);
    test::ShellWindow w;
    // Send 1 rotated with send 3 on a connected input: send 3 is veiled.
    w.sim.setValue(QStringLiteral("/send/1/shape/rotation"), {90.0});
    w.sim.setValue(QStringLiteral("/send/3/input"), {1});
    w.sim.setValue(QStringLiteral("/input/1/connected"), {1});
    if (linkFirst) {
        QVERIFY(w.build());
        QVERIFY(!w.home->allPagesBuilt());
        QVERIFY(w.connect());
        QVERIFY(w.home->allPagesBuilt());
        QVERIFY(w.show(0));
    } else {
        QVERIFY(w.show(0));
        QTRY_VERIFY(w.home->allPagesBuilt());
        QVERIFY(w.connect());
    }
    const auto* input = OscRegistry::instance().allParams().find(QStringLiteral("/send/3/input"));
    QVERIFY(input);
    QTRY_COMPARE(input->value(), (OscArgs{1}));
    auto* veil = w.home->findChild<Send3RotationOverlay*>();
    QVERIFY(veil);
    QTRY_VERIFY(veil->isShowingVeil());
    w.home->select(3);
    QVERIFY(veil->isVisible());
}

void HomePageTest::aPressTakenAwayIsNoTap_data()
{
    test::addTapWithRows(QStringLiteral("rail: "));
}

// A press on the rail's "Mixer" that the window takes away before its
// release leaves the page as it was.
void HomePageTest::aPressTakenAwayIsNoTap()
{
    QFETCH(QString, between);
    QFETCH(bool, taps);

    test::ShellWindow w;
    QVERIFY(w.show(0));
    QVERIFY(w.connect());
    RailDestination* mixer = nullptr;
    for (RailDestination* d : w.home->findChildren<RailDestination*>())
        if (d->toolTip() == QLatin1String("Mixer"))
            mixer = d;
    QVERIFY(mixer && mixer->isVisible());
    test::tapWith(mixer, QPointF(mixer->width() / 2.0, mixer->height() / 2.0), between, mixer->parentWidget());
    QCOMPARE(w.home->selectedIndex(), taps ? 4 : 0);
}

// Values the device streams to Send 1, and its answers to the keep-alive,
// change nothing the rail shows: the rail paints nothing meanwhile.
void HomePageTest::theRailPaintsNothingWhileValuesStream()
{
    constexpr int kSend1 = 1;
    const QString address = QStringLiteral("/send/1/shape/crop/left");
    test::ShellWindow w;
    QVERIFY(w.show(kSend1));
    QVERIFY(w.connect());
    auto* rail = w.home->findChild<NeumorphicNavRail*>();
    QVERIFY(rail && rail->isVisible());
    QVERIFY(test::waitForQuietPaints(&w.root));

    PaintsIn paints(rail);
    QSignalSpy acks(&w.network, &Network::ackReceived);
    // Until the device answered a keep-alive, a few seconds after the
    // handshake.
    QElapsedTimer streaming;
    streaming.start();
    for (int i = 0; acks.isEmpty() && streaming.elapsed() < 15000; ++i) {
        w.sim.push(address, {float(0.05 + 0.01 * (i % 30))});
        QTest::qWait(20);
    }
    QVERIFY(!acks.isEmpty());
    QVERIFY(test::waitForFrame(w.page(kSend1)));
    QVERIFY(test::waitForQuietPaints(&w.root));
    QVERIFY(paints.elsewhere > 0);
    QCOMPARE(paints.inside, 0);
}

QTEST_MAIN(HomePageTest)
#include "tst_home_page.moc"
