// The keystone, lens, animation and rect-copy panels against the device
// simulator over UDP on loopback: every control's address, wire type and
// range, the knobs' snapping and sizes, the toggles and the field dropdown.
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/link/osc_registry.h"
#include "app/send/effect_toggle.h"
#include "app/send/effects/rect_copy_panel.h"
#include "app/send/send_builders.h"
#include "app/send/effects/warp_panels.h"
#include "tests/send/send_fixture.h"
#include "tests/support/registry_push.h"

#include <QTest>

#include <memory>

using namespace velto;
using velto::test::controlOn;
using velto::test::KnobHand;
using velto::test::SendDevice;
using velto::test::travelFor;

namespace {

// The segment path handed to place() for a panel. With it a control keyed "shape/warp/key_h" ends
// up on "/send/1/shape/warp/key_h", which is the form the data tables use, so the number here and
// the one in the tables must stay the same.
const QStringList kSend1{QStringLiteral("send/1")};

// Maps the "panel" column of the data tables to a widget. The panel comes back without a parent,
// so the caller has to put it into a tree, through place() or setParent(), before its controls can
// take an address.
QWidget* makePanel(const QString& kind)
{
    if (kind == QLatin1String("keystone"))
        return new WarpAffinePanel;
    if (kind == QLatin1String("lens"))
        return new WarpLutPanel;
    if (kind == QLatin1String("animation"))
        return new WarpAnimationPanel;
    // Any other word lands here too, not just "rectcopy". A misspelt kind in a data row therefore
    // shows up later, as a control that is not found on its address.
    return new RectCopyPanel;
}

// Only the handshake went out.
bool onlyHandshake(const sim::DeviceSim& sim)
{
    // Looks through all the simulator has received since it started. The round-trip marker is let
    // through because the caller sends one itself before asking.
    for (const auto& m : sim.received()) {
        if (m.address != QLatin1String("/sync") && m.address != QLatin1String("/ack")
            && m.address != QLatin1String("/test/round_trip"))
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs a slot once for each row that its _data partner adds. A failing QVERIFY or QCOMPARE
// returns from that row alone, and the remaining rows still run.
class TestEffectPanels : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row, not just before each function. everyControlIsBound compares the whole
    // registry with one panel's addresses, and the knob tests expect initial values, so an address
    // or cached value left by an earlier row would break them.
    void init() { OscRegistry::instance().resetForTesting(); }

    void knobs_data();
    void knobs();
    void everyControlIsBound_data();
    void everyControlIsBound();
    void snapping_data();
    void snapping();
    void longPressRestoresTheInitialValue();
    void knobSizes_data();
    void knobSizes();
    void toggleTapsSendOneAndZero_data();
    void toggleTapsSendOneAndZero();
    void toggleReceives_data();
    void toggleReceives();
    void fieldDropdown();
    void buildingSendsNothingAndShowsCachedValues();
    void rectCopyRowWrapsCentred();
};

void TestEffectPanels::knobs_data()
{
    // The fetches in knobs() go by these names, and the values streamed into a row must follow
    // this order and these types.
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("initial");
    QTest::addColumn<bool>("bipolar");

    // Plain text and ints keep the table readable. The key lacks the "/send/1/" that the loop
    // below puts in front.
    struct Row {
        const char* panel;
        const char* label;
        const char* key;
        int min, max, initial;
        bool bipolar;
    };
    // The bipolar rows all have a range symmetrical about 0, and the others start at 0 or above.
    // Speed is the one bipolar knob whose initial value, 250, is not the middle of its range.
    const Row rows[] = {
        {"keystone", "Key H", "shape/warp/key_h", -600, 600, 0, true},
        {"keystone", "Key V", "shape/warp/key_v", -400, 400, 0, true},
        {"keystone", "Shear X", "shape/warp/shear_x", -600, 600, 0, true},
        {"keystone", "Shear Y", "shape/warp/shear_y", -400, 400, 0, true},
        {"lens", "Barrel", "shape/warp/barrel", -400, 400, 0, true},
        {"lens", "Lens X", "shape/warp/lens_x", -960, 960, 0, true},
        {"lens", "Lens Y", "shape/warp/lens_y", -540, 540, 0, true},
        {"lens", "Radius", "shape/warp/radius", 0, 960, 0, false},
        {"animation", "F Amp", "shape/warp/famp", 0, 300, 0, false},
        {"animation", "F Freq", "shape/warp/ffreq", 50, 1200, 300, false},
        {"animation", "Speed", "shape/warp/speed", -2000, 2000, 250, true},
        {"animation", "Wobble", "shape/warp/wobble", 0, 200, 0, false},
        {"animation", "Breathe", "shape/warp/breathe", 0, 300, 0, false},
        {"animation", "Roam", "shape/warp/roam", 0, 500, 0, false},
        {"rectcopy", "From X", "glitch/gac/x", 0, 1912, 896, false},
        {"rectcopy", "From Y", "glitch/gac/y", 0, 1072, 476, false},
        {"rectcopy", "To X", "glitch/gac/dst_x", 0, 1912, 896, false},
        {"rectcopy", "To Y", "glitch/gac/dst_y", 0, 1072, 476, false},
        {"rectcopy", "Size", "glitch/gac/size", 8, 512, 128, false},
        {"rectcopy", "Grid", "glitch/gac/grid", 1, 16, 4, false},
        {"rectcopy", "Spacing", "glitch/gac/spacing", 0, 640, 0, false},
        {"rectcopy", "Radial", "glitch/gac/morph", 0, 1000, 0, false},
        {"rectcopy", "Shear In", "glitch/gac/shear_src", -192, 192, 0, true},
        {"rectcopy", "Shear Out", "glitch/gac/shear_dst", -192, 192, 0, true},
    };
    for (const Row& r : rows) {
        // "shape/warp/key_h" becomes "/send/1/shape/warp/key_h", the full address as the device
        // sees it.
        const QString address = QStringLiteral("/send/1/") + QLatin1String(r.key);
        // The row name carries the range and address, so a failure can be read without looking up
        // the table. addRow formats the name at once, while the bytes behind qPrintable are still
        // alive.
        QTest::addRow("%s %s: %d to %d on %s", r.panel, r.label, r.min, r.max, qPrintable(address))
            << r.panel << r.label << address << r.min << r.max << r.initial << r.bipolar;
    }
}

// Each knob starts at its initial value and sends int32, never past its ends.
void TestEffectPanels::knobs()
{
    QFETCH(QString, panel);
    QFETCH(QString, label);
    QFETCH(QString, address);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, initial);
    QFETCH(bool, bipolar);

    SendDevice device;
    // Stops here when the handshake fails. Otherwise the row would run into the waits below and
    // fail with a message about counts.
    QVERIFY(device.connect());
    QWidget* p = device.place(makePanel(panel), kSend1);
    // The lookup goes by type and bound address together, so a knob bound to another address, or
    // another kind of control on this one, gives null and fails the next line.
    OscRotaryKnob* knob = controlOn<OscRotaryKnob>(p, address);
    QVERIFY(knob);
    const RotaryKnobConfig& c = knob->config().knob;
    QCOMPARE(c.label, label);
    QCOMPARE(c.bipolar, bipolar);
    QCOMPARE(knob->value(), double(initial));
    // The default is optional, and comparing it with a filled optional fails for a missing default
    // as well as for a wrong one. This is the value a long press returns to.
    QCOMPARE(c.defaultValue, std::optional<double>(initial));

    // 1000 past the end is outside every range in the table: Key H is asked for 1600 and must send
    // 600. With both flags true the value goes out to the device, while the tests that pass false
    // twice use it to set a start without sending.
    knob->setValue(max + 1000.0, true, true);
    // Waiting for the first message before setting the second value ties sent[0] to the upper end
    // and sent[1] to the lower one.
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    knob->setValue(min - 1000.0, true, true);
    QTRY_COMPARE(device.sentOn(address).size(), 2);
    const auto sent = device.sentOn(address);
    for (const auto& m : sent)
        QCOMPARE(m.typeTags, QStringLiteral("i"));
    // The clamped end must be what travels, not only what the knob shows. For Key H the pair is
    // 600, then -600.
    QCOMPARE(sent[0].args.first().toInt(), max);
    QCOMPARE(sent[1].args.first().toInt(), min);
    QCOMPARE(knob->knob()->valueText().toInt(), min);
}

// Lists the 24 knobs of the table above plus the field dropdown and the two toggles, 27 addresses
// in all. The order within a row counts, because the first comparison in the test is made before
// sorting.
void TestEffectPanels::everyControlIsBound_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QStringList>("addresses");

    QTest::newRow("keystone") << "keystone"
                              << QStringList{"/send/1/shape/warp/key_h", "/send/1/shape/warp/key_v",
                                             "/send/1/shape/warp/shear_x", "/send/1/shape/warp/shear_y"};
    QTest::newRow("lens") << "lens"
                          << QStringList{"/send/1/shape/warp/barrel", "/send/1/shape/warp/lens_x",
                                         "/send/1/shape/warp/lens_y", "/send/1/shape/warp/radius"};
    QTest::newRow("animation") << "animation"
                               << QStringList{"/send/1/shape/warp/field", "/send/1/shape/warp/famp",
                                              "/send/1/shape/warp/ffreq", "/send/1/shape/warp/speed",
                                              "/send/1/shape/warp/wobble", "/send/1/shape/warp/breathe",
                                              "/send/1/shape/warp/roam"};
    QTest::newRow("rect copy") << "rectcopy"
                               << QStringList{"/send/1/glitch/gac/enable", "/send/1/glitch/gac/x",
                                              "/send/1/glitch/gac/y", "/send/1/glitch/gac/dst_x",
                                              "/send/1/glitch/gac/dst_y", "/send/1/glitch/gac/size",
                                              "/send/1/glitch/gac/grid", "/send/1/glitch/gac/spacing",
                                              "/send/1/glitch/gac/morph", "/send/1/glitch/gac/yonly",
                                              "/send/1/glitch/gac/shear_src", "/send/1/glitch/gac/shear_dst"};
}

// The registry holds exactly the panel's addresses, in the order shown.
void TestEffectPanels::everyControlIsBound()
{
    QFETCH(QString, panel);
    QFETCH(QStringList, addresses);

    // No device is needed here, since binding and registering happen inside the process. The
    // network is never connected.
    Network network;
    AppRoot root(&network);
    auto* segment = new OscPathSegment(QStringLiteral("send/1"), nullptr, &root);
    QWidget* p = makePanel(panel);
    // The panel has to hang below the segment before bindTree walks the tree. Bound earlier, its
    // controls would lack the "/send/1" part or be missed.
    p->setParent(segment);
    OscBinding::bindTree(&root);

    QStringList bound;
    // findChildren goes through the children depth first in child order, so the bindings come out
    // in the order in which the panel holds its controls.
    for (QObject* o : p->findChildren<QObject*>()) {
        if (auto* b = qobject_cast<OscBinding*>(o))
            bound << b->oscAddress();
    }
    // This comparison has to come before the sort below, which reorders addresses in place. It
    // fails on a control in the wrong position, a missing one, and one bound twice.
    QCOMPARE(bound, addresses);
    QStringList registered;
    for (const OscParam& param : OscRegistry::instance().allParams())
        registered << param.address();
    // The order in which the registry lists its parameters says nothing about the panel, so both
    // sides are sorted and compared as sets. An address registered without belonging to a control
    // on the list fails here.
    registered.sort();
    addresses.sort();
    QCOMPARE(registered, addresses);
}

// A row reads: start at "from", drag through the raw values of "path" in one go, and end up
// showing "shown". The rows sit closely on both sides of each threshold, so a small change to the
// snap or release distance turns one of them red.
void TestEffectPanels::snapping_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("from");
    QTest::addColumn<QList<double>>("path");  // raw values the drag passes through
    QTest::addColumn<bool>("bypass");         // Control held
    QTest::addColumn<int>("shown");

    // Speed: −2000 to 2000 snaps within 60 of 250 and lets go beyond 90.
    QTest::newRow("Speed 189, 61 below 250, stays") << "animation" << "/send/1/shape/warp/speed" << 0.0
                                                    << QList<double>{189} << false << 189;
    // The range of 4000 times 1.5 % is 60, and 250 - 191 is 59, so the knob is caught.
    QTest::newRow("Speed 191, 59 below 250, snaps") << "animation" << "/send/1/shape/warp/speed" << 0.0
                                                    << QList<double>{191} << false << 250;
    // Two stops in one drag: 191 catches the knob, and 339 is 89 past 250, still inside the
    // release distance of 90. Without the first stop 339 would be outside the catching distance
    // and would simply show 339.
    QTest::newRow("Speed captured holds 89 past 250") << "animation" << "/send/1/shape/warp/speed" << 0.0
                                                      << QList<double>{191, 339} << false << 250;
    // 341 is 91 past 250 and so just beyond the release distance. The knob then shows the raw
    // value itself, with no offset left from having been held.
    QTest::newRow("Speed captured lets go 91 past 250") << "animation" << "/send/1/shape/warp/speed" << 0.0
                                                        << QList<double>{191, 341} << false << 341;
    // F Freq: 50 to 1200 snaps within 17.25 of 300.
    QTest::newRow("F Freq 283 snaps to 300") << "animation" << "/send/1/shape/warp/ffreq" << 600.0
                                             << QList<double>{283} << false << 300;
    // 300 - 282 is 18, more than 17.25, whereas 283 in the row before is 17 away.
    QTest::newRow("F Freq 282 stays") << "animation" << "/send/1/shape/warp/ffreq" << 600.0 << QList<double>{282}
                                      << false << 282;
    // Key H: −600 to 600 snaps within 18 of 0; whole numbers only.
    QTest::newRow("Key H 30.4 gives 30") << "keystone" << "/send/1/shape/warp/key_h" << 100.0
                                         << QList<double>{30.4} << false << 30;
    // 12.4 is within 18 of 0, so the snap wins over rounding, which would give 12.
    QTest::newRow("Key H 12.4 snaps to 0") << "keystone" << "/send/1/shape/warp/key_h" << 100.0
                                           << QList<double>{12.4} << false << 0;
    // Control switches the snap off but not the rounding to whole numbers: 12.4 becomes 12.
    QTest::newRow("Key H 12.4 with Control gives 12") << "keystone" << "/send/1/shape/warp/key_h" << 100.0
                                                      << QList<double>{12.4} << true << 12;
    // Rounding goes to the nearest whole number on the negative side too. Cutting off the fraction
    // would give -12.
    QTest::newRow("Key H -12.6 with Control gives -13") << "keystone" << "/send/1/shape/warp/key_h" << 100.0
                                                        << QList<double>{-12.6} << true << -13;
    // Size: 8 to 512 snaps within 7.56 of 128.
    QTest::newRow("Size 121 snaps to 128") << "rectcopy" << "/send/1/glitch/gac/size" << 300.0
                                           << QList<double>{121} << false << 128;
    // 128 - 120 is 8, just over 7.56, and 121 in the row before is 7 away.
    QTest::newRow("Size 120 stays") << "rectcopy" << "/send/1/glitch/gac/size" << 300.0 << QList<double>{120}
                                    << false << 120;
}

// A drag snaps to the knob's initial value within 1.5 % of its range, and
// the device gets the value shown, as int32.
void TestEffectPanels::snapping()
{
    QFETCH(QString, panel);
    QFETCH(QString, address);
    QFETCH(double, from);
    QFETCH(QList<double>, path);
    QFETCH(bool, bypass);
    QFETCH(int, shown);

    SendDevice device;
    QVERIFY(device.connect());
    QWidget* p = device.place(makePanel(panel), kSend1);
    OscRotaryKnob* knob = controlOn<OscRotaryKnob>(p, address);
    QVERIFY(knob);
    // Sets the start without sending, so the messages looked at below come from the drag.
    knob->setValue(from, false, false);
    // The ends come from the knob itself, because how far the pointer must travel for a given
    // value depends on the range.
    const double min = knob->config().knob.min;
    const double max = knob->config().knob.max;
    QList<double> travels;
    // Each travel is measured from the start of the drag, not from the stop before it: for the
    // path 191, 341 both are worked out from 0.
    for (double raw : path)
        travels << travelFor(min, max, from, raw);

    KnobHand hand{knob->knob()};
    // All stops belong to a single press. The knob remembers being caught only within a drag, so
    // separate drags would not show the difference between catching and letting go.
    hand.drag(travels, bypass ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(knob->value(), double(shown));
    QCOMPARE(knob->knob()->valueText().toInt(), shown);
    // last() must not be called on an empty list, so a first message is awaited before its
    // contents are. A drag may send values on the way, which is why only the last one is compared.
    QTRY_VERIFY(!device.sentOn(address).isEmpty());
    QTRY_COMPARE(device.sentOn(address).last().args.first().toInt(), shown);
    QCOMPARE(device.sentOn(address).last().typeTags, QStringLiteral("i"));
}

void TestEffectPanels::longPressRestoresTheInitialValue()
{
    SendDevice device;
    QVERIFY(device.connect());
    QWidget* p = device.place(new WarpAnimationPanel, kSend1);
    const QString address = QStringLiteral("/send/1/shape/warp/ffreq");
    OscRotaryKnob* knob = controlOn<OscRotaryKnob>(p, address);
    QVERIFY(knob);
    // Moves the knob away from 300 silently. The single message expected below can then only be
    // the one from the long press.
    knob->setValue(800, false, false);

    QVERIFY(KnobHand{knob->knob()}.longPress());
    QCOMPARE(knob->value(), 300.0);
    // Restoring the value has to reach the device as well as the screen, and as one message.
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    QCOMPARE(device.sentOn(address).first().typeTags, QStringLiteral("i"));
    QCOMPARE(device.sentOn(address).first().args.first().toInt(), 300);
}

// The expected sizes are multiples of the grid unit u: 4 × 12 is 48 and 5.5 × 12 is 66. Without
// grid tokens the knobs of both sizes fall back to the same 60.
void TestEffectPanels::knobSizes_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("withTokens");
    QTest::addColumn<double>("diameter");

    QTest::newRow("Key H at u 12 is 4u") << "keystone" << "/send/1/shape/warp/key_h" << true << 48.0;
    QTest::newRow("Radius at u 12 is 4u") << "lens" << "/send/1/shape/warp/radius" << true << 48.0;
    QTest::newRow("Speed at u 12 is 5.5u") << "animation" << "/send/1/shape/warp/speed" << true << 66.0;
    QTest::newRow("Size at u 12 is 5.5u") << "rectcopy" << "/send/1/glitch/gac/size" << true << 66.0;
    QTest::newRow("Key H without tokens is 60") << "keystone" << "/send/1/shape/warp/key_h" << false << 60.0;
    QTest::newRow("Speed without tokens is 60") << "animation" << "/send/1/shape/warp/speed" << false << 60.0;
}

// Knob sizes come from the grid above, and follow a change of u.
void TestEffectPanels::knobSizes()
{
    QFETCH(QString, panel);
    QFETCH(QString, address);
    QFETCH(bool, withTokens);
    QFETCH(double, diameter);

    Network network;
    AppRoot root(&network);
    // The segment hangs from whatever top points to. In the rows with tokens the provider goes
    // between root and segment, so that it is an ancestor of the panel.
    QWidget* top = &root;
    GridProvider* provider = nullptr;
    if (withTokens) {
        provider = new GridProvider(&root);
        // 1200 gives a u of 12, and the 1600 used further down gives 16.
        provider->setTokens(GridTokens(1200));
        top = provider;
    }
    auto* segment = new OscPathSegment(QStringLiteral("send/1"), nullptr, top);
    QWidget* p = makePanel(panel);
    p->setParent(segment);
    // The knob is looked up by its address, which it has only once the tree is bound.
    OscBinding::bindTree(&root);
    root.ensurePolished();

    OscRotaryKnob* knob = controlOn<OscRotaryKnob>(p, address);
    QVERIFY(knob);
    QCOMPARE(knob->config().knob.diameter, diameter);
    if (provider) {
        provider->setTokens(GridTokens(1600));
        // The existing knob must follow, without being built anew: 48 becomes 64, and 66 becomes
        // 88. The config is read again because the diameter in it has changed.
        QCOMPARE(knob->config().knob.diameter, diameter / 12 * 16);
    }
}

void TestEffectPanels::toggleTapsSendOneAndZero_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("label");
    QTest::newRow("Enable") << "/send/1/glitch/gac/enable" << "Enable";
    QTest::newRow("Y Only") << "/send/1/glitch/gac/yonly" << "Y Only";
}

// A tap sends int32 1, the next int32 0; the other toggle on the address
// follows each through the local echo.
void TestEffectPanels::toggleTapsSendOneAndZero()
{
    QFETCH(QString, address);
    QFETCH(QString, label);

    SendDevice device;
    QVERIFY(device.connect());
    QWidget* first = device.place(new RectCopyPanel, kSend1);
    // A second panel on the same addresses, never touched by the test, shows whether a tap also
    // reaches the other controls in the application.
    QWidget* second = device.place(new RectCopyPanel, kSend1);
    EffectToggle* toggle = controlOn<EffectToggle>(first, address);
    EffectToggle* follower = controlOn<EffectToggle>(second, address);
    QVERIFY(toggle && follower);
    QCOMPARE(toggle->label(), label);
    QVERIFY(!toggle->isOn());
    // The window is never shown and no layout gives the toggle a size, so it gets its preferred
    // one. The pill's rectangle is asked for only after that.
    toggle->resize(toggle->sizeHint());

    test::tap(toggle, toggle->pillRect().center());
    QVERIFY(toggle->isOn());
    // Checked without waiting, because the follower has to switch within the tap itself and not
    // when some answer comes back from the device.
    QVERIFY(follower->isOn());
    // The first message has to be in before the second tap, so that each of the two can be told
    // apart by its position.
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    test::tap(toggle, toggle->pillRect().center());
    QVERIFY(!toggle->isOn());
    QVERIFY(!follower->isOn());
    QTRY_COMPARE(device.sentOn(address).size(), 2);

    const auto sent = device.sentOn(address);
    QCOMPARE(sent[0].typeTags, QStringLiteral("i"));
    // A follower that sent its own message on switching would put a second 1 at sent[1], where 0
    // is expected.
    QCOMPARE(sent[0].args.first().toInt(), 1);
    QCOMPARE(sent[1].typeTags, QStringLiteral("i"));
    QCOMPARE(sent[1].args.first().toInt(), 0);
}

// In the refused rows the toggle starts in the state opposite to what the value would mean if it
// were taken: true meets an off toggle, false an on one. Accepting it by mistake would therefore
// be visible. The status is kept as an int, next to the state it leads to.
void TestEffectPanels::toggleReceives_data()
{
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("on");

    // Anything but zero counts as on, for 2 as for the -1 further down.
    QTest::newRow("2 turns it on") << false << OscArgs{2} << int(OscStatus::ok) << true;
    QTest::newRow("1 turns it on") << false << OscArgs{1} << int(OscStatus::ok) << true;
    QTest::newRow("0 turns it off") << true << OscArgs{0} << int(OscStatus::ok) << false;
    QTest::newRow("-1 turns it on") << false << OscArgs{-1} << int(OscStatus::ok) << true;
    QTest::newRow("true is refused") << false << OscArgs{true} << int(OscStatus::error) << false;
    QTest::newRow("false is refused") << true << OscArgs{false} << int(OscStatus::error) << true;
    QTest::newRow("1.0 is refused") << false << OscArgs{1.0} << int(OscStatus::error) << false;
    QTest::newRow("0.0 is refused") << true << OscArgs{0.0} << int(OscStatus::error) << true;
    QTest::newRow("text 1 is refused") << false << OscArgs{QStringLiteral("1")} << int(OscStatus::error) << false;
    QTest::newRow("an empty message is refused") << true << OscArgs{} << int(OscStatus::error) << true;
}

// Only whole numbers move the toggle, through the registry like the device's.
void TestEffectPanels::toggleReceives()
{
    QFETCH(bool, startOn);
    QFETCH(OscArgs, args);
    QFETCH(int, status);
    QFETCH(bool, on);

    Network network;
    AppRoot root(&network);
    auto* segment = new OscPathSegment(QStringLiteral("send/1"), nullptr, &root);
    auto* panel = new RectCopyPanel(segment);
    OscBinding::bindTree(&root);
    const QString address = QStringLiteral("/send/1/glitch/gac/enable");
    EffectToggle* toggle = controlOn<EffectToggle>(panel, address);
    QVERIFY(toggle);
    // Brings the toggle to its start state with a valid int 1. The comparison that follows makes
    // sure this worked, since the rows that expect an unchanged "on" depend on it.
    if (startOn)
        OscRegistry::instance().dispatch(address, {1});
    QCOMPARE(toggle->isOn(), startOn);

    // The handler is called directly because its return value, the status, is half of what the row
    // checks.
    QCOMPARE(int(toggle->onOscMessage(args)), status);
    QCOMPARE(toggle->isOn(), on);
}

// "Field" sends the index of its option as int32 and shows the device's.
void TestEffectPanels::fieldDropdown()
{
    SendDevice device;
    QVERIFY(device.connect());
    QWidget* p = device.place(new WarpAnimationPanel, kSend1);
    // The menu is opened with real mouse clicks and its rows are found by geometry, so this test
    // needs a window that is laid out and exposed.
    device.root.resize(1000, 600);
    device.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));
    const QString address = QStringLiteral("/send/1/shape/warp/field");
    auto* field = controlOn<OscDropdown<int>>(p, address);
    QVERIFY(field);
    // Index 0 is "Off". The options seen in these tests are 0 "Off", 1 "Ripple", 2 "Twirl" and 3
    // "Wave".
    QCOMPARE(field->dropdown()->valueText(), QStringLiteral("Off"));
    QCOMPARE(field->dropdown()->config().width, 90.0);

    QWidget* button = field->dropdown()->button();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // Fetched only after the click, which is what opens the menu.
    NeumorphicMenu* menu = field->dropdown()->menu();
    QVERIFY(menu);
    const QPoint at = menu->rowGeometry(2).center();
    // The click is delivered to the child widget under the middle of row 2 and not to the menu, so
    // the point has to be mapped into that child's coordinates below.
    QWidget* row = menu->childAt(at);
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->mapFrom(menu, at));
    QCOMPARE(field->dropdown()->valueText(), QStringLiteral("Twirl"));
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    QCOMPARE(device.sentOn(address).first().typeTags, QStringLiteral("i"));
    QCOMPARE(device.sentOn(address).first().args.first().toInt(), 2);

    // From here on the values arrive instead of being sent. 3 is the last index, so 4 is refused,
    // and 1.0 is refused for its type although it is a whole number in range. Both refusals must
    // leave "Wave" standing.
    QCOMPARE(field->onOscMessage({3}), OscStatus::ok);
    QCOMPARE(field->dropdown()->valueText(), QStringLiteral("Wave"));
    QCOMPARE(field->onOscMessage({4}), OscStatus::error);
    QCOMPARE(field->onOscMessage({1.0}), OscStatus::error);
    QCOMPARE(field->dropdown()->valueText(), QStringLiteral("Wave"));
}

// Building sends nothing; cached values show at once.
void TestEffectPanels::buildingSendsNothingAndShowsCachedValues()
{
    SendDevice device;
    QVERIFY(device.connect());
    auto& registry = OscRegistry::instance();
    const QString speed = QStringLiteral("/send/1/shape/warp/speed");
    const QString field = QStringLiteral("/send/1/shape/warp/field");
    const QString enable = QStringLiteral("/send/1/glitch/gac/enable");
    // No panel exists yet to register these addresses, so it is done by hand, and the dispatched
    // values wait in the registry. The first pair spells out its type, and the bare braces after
    // it take theirs from it.
    for (const auto& [address, value] : {std::pair{speed, 900}, {field, 1}, {enable, 1}}) {
        registry.registerAddress(address);
        registry.dispatch(address, {value});
    }
    QWidget* animation = device.place(new WarpAnimationPanel, kSend1);
    QWidget* rectCopy = device.place(new RectCopyPanel, kSend1);
    // These two have no cached value to show. They are placed so that the silence checked at the
    // end covers all four panels.
    device.place(new WarpAffinePanel, kSend1);
    device.place(new WarpLutPanel, kSend1);

    // Read without waiting: a panel has to pick up the cached value while it is being bound, and
    // not show 250 first.
    QCOMPARE(controlOn<OscRotaryKnob>(animation, speed)->value(), 900.0);
    QCOMPARE(controlOn<OscDropdown<int>>(animation, field)->dropdown()->valueText(), QStringLiteral("Ripple"));
    QVERIFY(controlOn<EffectToggle>(rectCopy, enable)->isOn());
    // This address has nothing cached and stays off, so the "on" of the toggle above does come
    // from its cached 1.
    QVERIFY(!controlOn<EffectToggle>(rectCopy, QStringLiteral("/send/1/glitch/gac/yonly"))->isOn());
    // Whatever the panels queued is out once a marker behind it is.
    QVERIFY(test::roundTrip(device.sim, device.network));
    QVERIFY(onlyHandshake(device.sim));
}

// The rect-copy controls wrap onto lines u apart, each line centred, u
// between neighbours.
void TestEffectPanels::rectCopyRowWrapsCentred()
{
    Network network;
    AppRoot root(&network);
    auto* provider = new GridProvider(&root);
    provider->setTokens(GridTokens(1200));
    auto* panel = new RectCopyPanel(provider);
    // Wider than the widest panel below, so the window does not limit the 2000 case.
    root.resize(2200, 600);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // One u at 1200, the distance expected both between neighbours and between lines.
    const int gap = 12;

    for (int width : {2000, 500}) {
        // The panel is sized by hand for each width, with the height it asks for at that width, so
        // every wrapped line has its room.
        panel->setGeometry(0, 0, width, panel->heightForWidth(width));
        // Lays the children out now. Left to the event loop, the geometry read below could still
        // be that of the previous width.
        panel->layout()->activate();
        // Controls with the same top edge make up a line. QMap keeps its keys sorted, so the loop
        // below goes through the lines from top to bottom.
        QMap<int, QList<QRect>> lines;
        // Direct children only, because each control has widgets inside that would be counted as
        // well. The 12 are ten knobs and two toggles.
        const QList<QWidget*> controls = panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(controls.size(), 12);
        for (QWidget* c : controls)
            lines[c->geometry().top()] << c->geometry();
        // Checks both ways at once: a single line at 2000, more than one at 500.
        QCOMPARE(lines.size() > 1, width == 500);
        int previousBottom = -1;
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            QList<QRect> line = it.value();
            // The gaps are measured between neighbours, which needs the line in order from left to
            // right.
            std::sort(line.begin(), line.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
            // QRect::right() is the last pixel inside, left + width - 1, hence the extra 1. A
            // control at 0 that is 48 wide ends at 47, and with the next one at 60 the gap is 60 -
            // 47 - 1 = 12.
            for (int i = 1; i < line.size(); ++i)
                QCOMPARE(line[i].left() - line[i - 1].right() - 1, gap);
            const int leftSpace = line.first().left();
            const int rightSpace = width - line.last().right() - 1;
            // One pixel of difference is allowed because an odd remainder cannot be halved: 101
            // pixels split into 50 and 51.
            QVERIFY2(std::abs(leftSpace - rightSpace) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(leftSpace).arg(rightSpace)));
            // Controls in a line may differ in height, so the line ends where its lowest control
            // does.
            int bottom = 0;
            for (const QRect& r : line)
                bottom = std::max(bottom, r.bottom());
            // Still -1 on the first line, which has no line above it to measure from.
            if (previousBottom >= 0)
                QCOMPARE(it.key() - previousBottom - 1, gap);
            previousBottom = bottom;
        }
    }
}

// Provides main() with the application object that widgets need. The class is declared in this
// .cpp, so moc's output for it has to be included after it, as the next line does.
QTEST_MAIN(TestEffectPanels)
#include "tst_effect_panels.moc"
