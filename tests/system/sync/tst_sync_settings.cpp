// The "Return Sync" card against the simulator: each tile sends its mode as
// a string, the genlock button sends booleans only while the mode is not
// "locked", received values select tiles and light the button by their
// types, and the format card follows the same sync mode.
#include "app/controls/common/app_button.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/link/osc_registry.h"
#include "app/system/sync/sync_settings_section.h"
#include "app/system/sync/sync_tile.h"
#include "app/system/format/video_format_selection_section.h"
#include "tests/support/frame_wait.h"
#include "tests/support/registry_push.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QTest>
#include <QVBoxLayout>

using namespace velto;

namespace {

// Shows the sync card and the format card in one window, so a test can act on the first and watch
// the second. The helpers click real widgets and read what the simulator received; card and format
// are null until start() has run.
struct Bench {
    test::SimulatedDevice device;
    SyncSettingsSection* card = nullptr;
    VideoFormatSelectionSection* format = nullptr;

    // Gives up before building any card if the connection fails. Callers check the result, because
    // the helpers use the card at once.
    bool start()
    {
        if (!device.connect())
            return false;
        QVBoxLayout* column = device.showColumn({900, 700});
        format = new VideoFormatSelectionSection;
        card = new SyncSettingsSection;
        column->addWidget(format);
        column->addWidget(card);
        return QTest::qWaitForWindowExposed(&device.root);
    }

    // Any mode other than component or external gives the locked tile, so a misspelt mode in a row
    // would click "locked" without a warning.
    SyncTile* tile(const QString& mode) const
    {
        if (mode == SyncSettingsSection::kComponent)
            return card->componentTile();
        if (mode == SyncSettingsSection::kExternal)
            return card->externalTile();
        return card->lockedTile();
    }
    // Collects all the selected tiles instead of stopping at the first. Two at once would read
    // "locked,component" and fail the comparison, and an empty string means that none is selected.
    QString selectedTiles() const
    {
        QStringList out;
        for (const QString& m :
             {SyncSettingsSection::kLocked, SyncSettingsSection::kComponent, SyncSettingsSection::kExternal})
            if (tile(m)->isSelected())
                out << m;
        return out.join(u',');
    }
    void tap(const QString& mode) { QTest::mouseClick(tile(mode), Qt::LeftButton); }
    // Clicks whether or not the button has an action, which lets a test show that a press in
    // locked mode has no effect.
    void pressGenlock() { QTest::mouseClick(card->genlockButton(), Qt::LeftButton); }
    // What arrived on `address` as "tag:value" items.
    QStringList arrived(const QString& address) const
    {
        QStringList out;
        // A boolean reads "T:true" and a string "s:component", so a comparison covers the type as
        // well as the value. A message without arguments has nothing after the colon.
        for (const auto& m : device.sim.receivedOn(address))
            out << m.typeTags + u':' + (m.args.isEmpty() ? QString() : m.args.first().toString());
        return out;
    }
    // Stops at count or more, so messages beyond the expected ones don't fail here; comparing
    // arrived() with the full list catches them.
    bool waitFor(const QString& address, int count) const
    {
        return test::waitOnSocket([&] { return device.sim.receivedOn(address).size() >= count; });
    }
    // Until the value is shown: shown cards take values on the frame.
    bool push(const QString& address, const QVariantList& args)
    {
        // The order matters: first the value has to reach the registry, then a frame has to pass
        // for the cards to take it.
        return test::pushAndWait(device.sim, address, args) && test::waitForFrame(&device.root);
    }
};

} // namespace

class SyncSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // The registry outlives each test, so a mode or genlock left by one row would otherwise be
    // shown by the next row's cards.
    void init() { OscRegistry::instance().resetForTesting(); }

    void startsLocked();
    void tilesSendTheirMode_data();
    void tilesSendTheirMode();
    void genlockTogglesOnlyWhenNotLocked_data();
    void genlockTogglesOnlyWhenNotLocked();
    void receivedValues_data();
    void receivedValues();
    void formatCardFollowsTheSyncMode();
    void disabledButtonKeepsShowingTheGenlock_data();
    void disabledButtonKeepsShowingTheGenlock();
};

// The state with nothing pushed or pressed. The tests take hasAction() as the sign that the
// genlock button can be pressed, and in locked mode it is false.
void SyncSettingsTest::startsLocked()
{
    Bench b;
    QVERIFY(b.start());
    QCOMPARE(b.selectedTiles(), QStringLiteral("locked"));
    QVERIFY(!b.card->genlockButton()->hasAction());
    QVERIFY(!b.card->genlockButton()->options().selected);
    QVERIFY(b.format->formatControlsEnabled());
    // Both addresses exist for configuration files, without being asked for.
    QVERIFY(OscRegistry::instance().allParams().contains(SyncSettingsSection::kSyncMode));
    QVERIFY(OscRegistry::instance().allParams().contains(SyncSettingsSection::kDacGenlock));
}

void SyncSettingsTest::tilesSendTheirMode_data()
{
    QTest::addColumn<QStringList>("taps");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("genlockEnabled");
    QTest::newRow("component") << QStringList{"component"} << QStringList{"s:component"} << "component" << true;
    QTest::newRow("external") << QStringList{"external"} << QStringList{"s:external"} << "external" << true;
    // "locked" is already selected at the start, yet both taps must send: a tile doesn't skip its
    // message because its mode is the current one.
    QTest::newRow("locked again sends again")
        << QStringList{"locked", "locked"} << QStringList{"s:locked", "s:locked"} << "locked" << false;
    QTest::newRow("component then locked")
        << QStringList{"component", "locked"} << QStringList{"s:component", "s:locked"} << "locked" << false;
}

void SyncSettingsTest::tilesSendTheirMode()
{
    QFETCH(QStringList, taps);
    QFETCH(QStringList, wire);
    QFETCH(QString, selected);
    QFETCH(bool, genlockEnabled);
    Bench b;
    QVERIFY(b.start());
    for (const QString& t : taps)
        b.tap(t);
    // Waits for as many messages as the row expects, then compares the whole list, so the order of
    // two taps is checked too.
    QVERIFY(b.waitFor(SyncSettingsSection::kSyncMode, int(wire.size())));
    QCOMPARE(b.arrived(SyncSettingsSection::kSyncMode), wire);
    QCOMPARE(b.selectedTiles(), selected);
    QCOMPARE(b.card->genlockButton()->hasAction(), genlockEnabled);
    // The echo stored the choice before anything came back.
    QCOMPARE(OscRegistry::instance().allParams().find(SyncSettingsSection::kSyncMode)->value(),
             OscArgs{OscArg(selected)});
}

// Each press that counts flips the state, so two presses in external send T and then F and end
// unlit. In locked mode the same two presses send nothing.
void SyncSettingsTest::genlockTogglesOnlyWhenNotLocked_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<bool>("lit");
    QTest::newRow("locked: nothing") << "locked" << 2 << QStringList{} << false;
    QTest::newRow("component: T") << "component" << 1 << QStringList{"T:true"} << true;
    QTest::newRow("external: T then F") << "external" << 2 << QStringList{"T:true", "F:false"} << false;
}

void SyncSettingsTest::genlockTogglesOnlyWhenNotLocked()
{
    QFETCH(QString, mode);
    QFETCH(int, presses);
    QFETCH(QStringList, wire);
    QFETCH(bool, lit);
    Bench b;
    QVERIFY(b.start());
    // In the locked row this tap changes nothing but still sends, so all the rows have two mode
    // messages to wait for below.
    b.tap(mode);
    for (int i = 0; i < presses; ++i)
        b.pressGenlock();
    // A mode message after the presses shows when everything before it is in.
    b.tap(mode);
    QVERIFY(b.waitFor(SyncSettingsSection::kSyncMode, 2));
    // For the locked row the expected list is empty, which proves something only because the
    // second mode message has already arrived.
    QCOMPARE(b.arrived(SyncSettingsSection::kDacGenlock), wire);
    QCOMPARE(b.card->dacGenlock(), lit);
    QCOMPARE(b.card->genlockButton()->options().selected, lit);
}

// Each row pushes one value to a card that starts locked and unlit, so an ignored value shows as
// that same state. Modes match without regard to case, and genlock accepts booleans alone.
void SyncSettingsTest::receivedValues_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("genlock");
    QTest::addColumn<bool>("buttonEnabled");
    const QString mode = SyncSettingsSection::kSyncMode;
    const QString genlock = SyncSettingsSection::kDacGenlock;
    QTest::newRow("External lower-cased") << mode << QVariantList{"External"} << "external" << false << true;
    QTest::newRow("COMPONENT") << mode << QVariantList{"COMPONENT"} << "component" << false << true;
    // No tile matches, so none is selected, but the button is enabled all the same: it asks
    // whether the mode is "locked", not whether the mode is known.
    QTest::newRow("unknown mode selects none") << mode << QVariantList{"hdmi"} << "" << false << true;
    QTest::newRow("integer mode ignored") << mode << QVariantList{2} << "locked" << false << false;
    // The device can light the button in locked mode, although the user can't press it there.
    QTest::newRow("genlock T lights") << genlock << QVariantList{true} << "locked" << true << false;
    QTest::newRow("genlock integer 1 ignored") << genlock << QVariantList{1} << "locked" << false << false;
    QTest::newRow("genlock string ignored") << genlock << QVariantList{"T"} << "locked" << false << false;
}

void SyncSettingsTest::receivedValues()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, args);
    QFETCH(QString, selected);
    QFETCH(bool, genlock);
    QFETCH(bool, buttonEnabled);
    Bench b;
    QVERIFY(b.start());
    QVERIFY(b.push(address, args));
    QCOMPARE(b.selectedTiles(), selected);
    QCOMPARE(b.card->dacGenlock(), genlock);
    QCOMPARE(b.card->genlockButton()->options().selected, genlock);
    QCOMPARE(b.card->genlockButton()->hasAction(), buttonEnabled);
}

// The format card is blocked while the mode is component and the genlock is on. Leaving the mode
// is enough to free it, with the genlock still on.
void SyncSettingsTest::formatCardFollowsTheSyncMode()
{
    Bench b;
    QVERIFY(b.start());
    b.tap(SyncSettingsSection::kComponent);
    b.pressGenlock();
    // The format card takes the echo on the frame, as a device value.
    QVERIFY(test::waitForFrame(&b.device.root));
    QVERIFY(!b.format->formatControlsEnabled());
    QVERIFY(!b.format->resolution()->config().enabled);
    // Back to locked: the button keeps its light but is disabled, nothing
    // more goes to the genlock address, and the format card is free again.
    b.tap(SyncSettingsSection::kLocked);
    // Two mode messages, component and locked. Once the second is in, a genlock message sent
    // between them would be in as well, so the list compared below is complete.
    QVERIFY(b.waitFor(SyncSettingsSection::kSyncMode, 2));
    QVERIFY(b.card->genlockButton()->options().selected);
    QVERIFY(!b.card->genlockButton()->hasAction());
    // The single T comes from the press above; going back to locked must not send an F.
    QCOMPARE(b.arrived(SyncSettingsSection::kDacGenlock), QStringList{"T:true"});
    QVERIFY(test::waitForFrame(&b.device.root));
    QVERIFY(b.format->formatControlsEnabled());
}

void SyncSettingsTest::disabledButtonKeepsShowingTheGenlock_data()
{
    QTest::addColumn<bool>("lit");
    QTest::newRow("lit: stays lit") << true;
    QTest::newRow("unlit: the disabled look") << false;
}

// Takes a picture of the button while it can be pressed and another after the mode goes back to
// locked. With the genlock on the two must match pixel for pixel; with it off they must differ.
void SyncSettingsTest::disabledButtonKeepsShowingTheGenlock()
{
    QFETCH(bool, lit);
    Bench b;
    QVERIFY(b.start());
    AppButton* button = b.card->genlockButton();
    b.tap(SyncSettingsSection::kComponent);
    if (lit)
        b.pressGenlock();
    // The button's scale is animated, so the test waits until it has reached its target. A picture
    // taken on the way would differ in size and spoil the comparison.
    QTRY_COMPARE(button->currentScale(), button->targetScale());
    const QImage enabled = button->grab().toImage();

    b.tap(SyncSettingsSection::kLocked);
    QVERIFY(!button->hasAction());
    // The same wait as before the first picture, so that both are taken at rest.
    QTRY_COMPARE(button->currentScale(), button->targetScale());
    const QImage disabled = button->grab().toImage();
    if (lit) {
        // The same lit face, sunk in, as while it could be pressed.
        QCOMPARE(button->faceColor(), AppButton::face(true, true, false, button->options().accent));
        QCOMPARE(button->surfaceKind(), SurfaceKind::sunken);
        QVERIFY(disabled == enabled);
    } else {
        QCOMPARE(button->faceColor(), AppButton::face(false, false, false, button->options().accent));
        // Without the light the disabled button has to look different, or the user couldn't tell
        // that it can't be pressed.
        QVERIFY(disabled != enabled);
    }
}

// Supplies main() with a QApplication, which the widgets need, and runs the slots of the class
// above.
QTEST_MAIN(SyncSettingsTest)
#include "tst_sync_settings.moc"
