// The disconnected overlay: which of its three views shows when, and what
// its buttons and device rows do.
#include "app/shell/disconnected_overlay.h"
#include "app/link/discovery_defaults.h"
#include "app/link/discovery_stand_ins.h"
#include "app/link/network.h"
#include "app/controls/layout/grid_tokens.h"
#include "tests/support/device_sim.h"
#include "tests/support/pointer_input.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace velto;
using namespace std::chrono_literals;

// Lets the two enums travel through QVariant, which addColumn and QFETCH need for test tables. The
// macro must stand at global scope with the full type names, before the first table uses them.
Q_DECLARE_METATYPE(velto::ScrimContent)
Q_DECLARE_METATYPE(velto::DiscoveryPhase)

namespace {

struct OverlayRig {
    OverlayRig()
    {
        NetworkServices services;
        services.clock = clock;
        network = std::make_unique<Network>(services);
        // The pointer is kept before the move, since `b` is null once the options own the browser.
        // Tests use it to announce devices later.
        auto b = std::make_unique<StandInServiceBrowser>();
        browser = b.get();
        VeltoDiscovery::Options options;
        options.browser = std::move(b);
        options.clock = clock;
        options.tryDefaultHost = false;
        discovery = std::make_unique<VeltoDiscovery>(network.get(), std::move(options));
        scrim = std::make_unique<DisconnectedScrim>();
        scrim->bindTo(discovery.get());
        scrim->resize(900, 700);
        scrim->show();
    }
    // Users go before what they use: the scrim is bound to the discovery, which was given the
    // network as a raw pointer. Spelling it out keeps that order even if the members are
    // rearranged.
    ~OverlayRig()
    {
        scrim.reset();
        discovery.reset();
        network.reset();
    }
    // Moves the clock in 100 ms steps and runs pending events after each, so what one step posts
    // is handled before the next. The time is rounded up to whole steps: 7900ms takes 79, while
    // 250ms would move the clock by 300 ms.
    void advance(std::chrono::milliseconds by)
    {
        for (auto done = 0ms; done < by; done += 100ms) {
            clock->advance(100ms);
            QCoreApplication::processEvents();
        }
    }
    // Needs the label's whole text, and counts a label only if neither it nor a parent below the
    // scrim is hidden. The content widget is asked for anew each time, so the answer is about the
    // present view.
    bool shows(const QString& text) const
    {
        for (QLabel* l : scrim->contentWidget()->findChildren<QLabel*>())
            if (l->text() == text && l->isVisibleTo(scrim.get()))
                return true;
        return false;
    }
    // Null when the present view has no widget of that name; with several, as with device rows, it
    // gives one of them.
    QWidget* child(const QString& name) const { return scrim->contentWidget()->findChild<QWidget*>(name); }

    // Initialised before the constructor body runs, which hands this same clock to both the
    // network and the discovery.
    std::shared_ptr<DiscoveryManualClock> clock = std::make_shared<DiscoveryManualClock>();
    std::unique_ptr<Network> network;
    // Not owned; its owner was moved into the discovery's options.
    StandInServiceBrowser* browser = nullptr;
    std::unique_ptr<VeltoDiscovery> discovery;
    std::unique_ptr<DisconnectedScrim> scrim;
};

DiscoveredService announced(const QString& name, int port)
{
    return DiscoveredService{name, name + QStringLiteral(".local"), port, {{false, QStringLiteral("127.0.0.1")}}};
}

} // namespace

// Each test builds its own rig, so clock, network and overlay start fresh; the settings directory
// is what they share.
class DisconnectedOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void contentFor_data();
    void contentFor();
    void searchingThenGuideThenRescan();
    void guideScrollsInAShortWindow();
    void pickerListsDevicesWithPortsAndConnects();
    void demoButtonEntersDemoMode();
    void everyViewDrawsInTheBundledFace_data();
    void everyViewDrawsInTheBundledFace();
    void aPressTakenAwayIsNoTap_data();
    void aPressTakenAwayIsNoTap();

private:
    QTemporaryDir m_config;
};

void DisconnectedOverlayTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    // On Unix, QSettings keeps user settings under this directory. It is set before the first rig,
    // so the user's own settings are neither read nor changed.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
}

void DisconnectedOverlayTest::contentFor_data()
{
    QTest::addColumn<bool>("needsPicker");
    QTest::addColumn<DiscoveryPhase>("phase");
    QTest::addColumn<ScrimContent>("content");
    QTest::newRow("searching") << false << DiscoveryPhase::searching << ScrimContent::searching;
    QTest::newRow("timed out") << false << DiscoveryPhase::timedOut << ScrimContent::guide;
    // With a picker needed the phase makes no difference, which takes this row and the next to
    // show.
    QTest::newRow("picker while searching") << true << DiscoveryPhase::searching << ScrimContent::picker;
    QTest::newRow("picker wins over the guide") << true << DiscoveryPhase::timedOut << ScrimContent::picker;
}

void DisconnectedOverlayTest::contentFor()
{
    QFETCH(bool, needsPicker);
    QFETCH(DiscoveryPhase, phase);
    QFETCH(ScrimContent, content);
    QCOMPARE(scrimContentFor(needsPicker, phase), content);
}

void DisconnectedOverlayTest::searchingThenGuideThenRescan()
{
    OverlayRig rig;
    QCOMPARE(rig.scrim->content(), ScrimContent::searching);
    QVERIFY(rig.shows(QStringLiteral("Searching for VELTO…")));
    QVERIFY(rig.child(QStringLiteral("demoMode")));
    // 7900 ms and then 200 ms more put the change to the guide between 7.9 and 8.1 seconds.
    rig.advance(7900ms);
    QCOMPARE(rig.scrim->content(), ScrimContent::searching);
    rig.advance(200ms);
    QCOMPARE(rig.scrim->content(), ScrimContent::guide);
    QVERIFY(rig.shows(QStringLiteral("Connect your VELTO")));
    QVERIFY(rig.shows(QStringLiteral("Windows — Internet Connection Sharing")));
    QVERIFY(rig.shows(QStringLiteral("Still searching…")));

    QWidget* rescan = rig.child(QStringLiteral("rescan"));
    QVERIFY(rescan);
    QTest::mouseClick(rescan, Qt::LeftButton);
    // Checked with no events run since the click, so the view has to change within the click
    // itself. The next 8100 ms show that the time-out runs again after a rescan.
    QCOMPARE(rig.scrim->content(), ScrimContent::searching);
    rig.advance(8100ms);
    QCOMPARE(rig.scrim->content(), ScrimContent::guide);
}

void DisconnectedOverlayTest::guideScrollsInAShortWindow()
{
    OverlayRig rig;
    rig.advance(8100ms);
    QCOMPARE(rig.scrim->content(), ScrimContent::guide);
    rig.scrim->resize(900, 240);
    // Lets the layout settle at the new height; a scroll range above zero then means the guide is
    // taller than its viewport.
    QCoreApplication::processEvents();
    auto* area = rig.scrim->contentWidget()->findChild<QScrollArea*>();
    QVERIFY(area);
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
}

void DisconnectedOverlayTest::pickerListsDevicesWithPortsAndConnects()
{
    // Declared before the rig, so the simulators outlive the connections made to them.
    sim::DeviceSim one, two;
    QVERIFY(one.start());
    QVERIFY(two.start());
    OverlayRig rig;
    rig.browser->setServices({announced(QStringLiteral("one"), one.port()), announced(QStringLiteral("two"), two.port())});
    QCOMPARE(rig.scrim->content(), ScrimContent::picker);
    QVERIFY(rig.shows(QStringLiteral("Choose your VELTO")));
    QStringList rows;
    for (QWidget* w : rig.scrim->contentWidget()->findChildren<QWidget*>(QStringLiteral("device")))
        rows << w->accessibleName();
    // Also fixes the order of the rows, which is that of the announcement; the click on row 1
    // below relies on it.
    QCOMPARE(rows, (QStringList{QStringLiteral("127.0.0.1:%1").arg(one.port()), QStringLiteral("127.0.0.1:%1").arg(two.port())}));

    // The picker stays up past the time-out: it wins over the guide.
    rig.advance(8100ms);
    QCOMPARE(rig.scrim->content(), ScrimContent::picker);

    // The second row, so that connecting to the first device regardless of the row clicked would
    // fail the port check.
    QWidget* second = rig.scrim->contentWidget()->findChildren<QWidget*>(QStringLiteral("device")).at(1);
    QTest::mouseClick(second, Qt::LeftButton);
    // While the attempt runs the picker gives way.
    QVERIFY(rig.scrim->content() != ScrimContent::picker);
    // The connection runs over a real socket, so this waits in real time and not on the manual
    // clock.
    QTRY_VERIFY(rig.discovery->connected());
    QCOMPARE(rig.network->remotePort(), std::optional<quint16>(two.port()));
}

void DisconnectedOverlayTest::demoButtonEntersDemoMode()
{
    OverlayRig rig;
    QTest::mouseClick(rig.child(QStringLiteral("demoMode")), Qt::LeftButton);
    QVERIFY(rig.discovery->demoMode());

    // Leaving demo mode lets the time-out lead to the guide, whose own demo button is then tried;
    // the first click was on the searching view's.
    rig.discovery->exitDemoMode();
    rig.advance(8100ms);
    QCOMPARE(rig.scrim->content(), ScrimContent::guide);
    QTest::mouseClick(rig.child(QStringLiteral("demoMode")), Qt::LeftButton);
    QVERIFY(rig.discovery->demoMode());
}

void DisconnectedOverlayTest::everyViewDrawsInTheBundledFace_data()
{
    // Both views are reached by time alone, without announcing a device.
    QTest::addColumn<ScrimContent>("content");
    QTest::newRow("searching") << ScrimContent::searching;
    QTest::newRow("guide") << ScrimContent::guide;
}

void DisconnectedOverlayTest::everyViewDrawsInTheBundledFace()
{
    QFETCH(ScrimContent, content);
    OverlayRig rig;
    if (content == ScrimContent::guide)
        rig.advance(8100ms);
    QCOMPARE(rig.scrim->content(), content);
    // Every label, and every widget that was given a font to draw its text.
    QStringList faces;
    for (QWidget* w : rig.scrim->contentWidget()->findChildren<QWidget*>()) {
        // Labels are checked in any case; other widgets only if a font was set on them directly.
        if (!qobject_cast<QLabel*>(w) && !w->testAttribute(Qt::WA_SetFont))
            continue;
        // QFontInfo gives the family really used, so a silent fallback shows up where the
        // requested name would still look right.
        const QString family = QFontInfo(w->font()).family();
        if (family != GridTokens::kFamily)
            faces << QStringLiteral("%1 \"%2\": %3")
                         .arg(QString::fromLatin1(w->metaObject()->className()),
                              qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : w->objectName(), family);
    }
    QVERIFY2(faces.isEmpty(), qPrintable(faces.join(QLatin1Char('\n'))));
}

void DisconnectedOverlayTest::aPressTakenAwayIsNoTap_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("taps");
    // The target is also the object name looked up in the overlay. Two targets with three
    // interruptions each make six rows.
    for (const char* target : {"demoMode", "device"}) {
        QTest::addRow("%s, nothing in between: a tap", target) << target << "nothing" << true;
        QTest::addRow("%s, window deactivated", target) << target << "deactivate" << false;
        QTest::addRow("%s, overlay disabled and enabled again", target) << target << "disable" << false;
    }
}

// A press on a button or a device row that the window takes away before its
// release does nothing.
void DisconnectedOverlayTest::aPressTakenAwayIsNoTap()
{
    QFETCH(QString, target);
    QFETCH(QString, between);
    QFETCH(bool, taps);

    // A device connected before would be tried first instead of the picker.
    QSettings(kSettingsOrganisation, kSettingsApplication).clear();
    sim::DeviceSim one, two;
    QVERIFY(one.start());
    QVERIFY(two.start());
    OverlayRig rig;
    if (target == QLatin1String("device")) {
        rig.browser->setServices(
            {announced(QStringLiteral("one"), one.port()), announced(QStringLiteral("two"), two.port())});
        QCOMPARE(rig.scrim->content(), ScrimContent::picker);
    }
    QWidget* widget = rig.child(target);
    QVERIFY(widget);
    test::tapWith(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0), between, rig.scrim.get());
    // Each target has its own sign of a tap: demo mode turned on, or the picker left. With `taps`
    // false, the same comparison demands that nothing changed.
    if (target == QLatin1String("demoMode"))
        QCOMPARE(rig.discovery->demoMode(), taps);
    else
        QCOMPARE(rig.scrim->content() != ScrimContent::picker, taps);
}

QTEST_MAIN(DisconnectedOverlayTest)
#include "tst_disconnected_overlay.moc"
