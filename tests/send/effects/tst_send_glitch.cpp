// The glitch register card against the device simulator over UDP on
// loopback: what each kind of control sends and accepts, and the reset.
#include "app/controls/card/labeled_card.h"
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_registry.h"
#include "app/send/effects/glitch_bit_mask.h"
#include "app/send/effects/glitch_toggle.h"
#include "app/send/effects/send_glitch.h"
#include "tests/send/send_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/menu_choice.h"
#include "tests/support/sim_presets.h"
#include "tests/support/registry_push.h"

#include <QTest>

using namespace velto;
using velto::test::controlOn;
using velto::test::KnobHand;
using velto::test::LogCapture;
using velto::test::SendDevice;
using velto::test::travelFor;

namespace {

// The send's own address has no trailing slash, and the one for the registers has, so a key can be
// appended directly: "mirror_x" gives "/send/2/glitch/mirror_x". Both have to agree with the
// "send/2" under which the tests place the card.
const QString kBase = QStringLiteral("/send/2");
const QString kGlitch = QStringLiteral("/send/2/glitch/");

QString panelTitle(const QWidget* w)
{
    // Starts at the widget itself and stops at the nearest Panel above it. If that one has no
    // title the result is empty, even when a titled panel encloses it.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* panel = qobject_cast<const Panel*>(p))
            return panel->options().title.value_or(QString());
    }
    return {};
}

// OscDropdown is a template without a meta-object of its own, so it is
// found among the path segments by its C++ type.
QList<OscDropdown<int>*> dropdownsIn(const QWidget* card)
{
    QList<OscDropdown<int>*> out;
    for (auto* segment : card->findChildren<OscPathSegment*>()) {
        // The lookup by meta-object can only get as far as OscPathSegment. dynamic_cast then picks
        // out the segments that really are int dropdowns, and plain path segments drop out.
        if (auto* d = dynamic_cast<OscDropdown<int>*>(segment))
            out << d;
    }
    return out;
}

// What the control on `address` shows, as text: a knob's or dropdown's
// value, a toggle's "on"/"off", a mask's number; "" when there is none.
QString shown(const QWidget* card, const QString& address)
{
    // Each lookup gives null for a control of another type, so the kinds can be tried one after
    // the other. The knob's double prints as "30" rather than "30.0", exact for whole numbers
    // below a million, which lets the tables state plain numbers.
    if (auto* k = controlOn<OscRotaryKnob>(card, address))
        return QString::number(k->value());
    if (auto* t = controlOn<GlitchToggle>(card, address))
        return t->isOn() ? QStringLiteral("on") : QStringLiteral("off");
    if (auto* m = controlOn<GlitchBitMask>(card, address))
        return QString::number(m->mask());
    for (auto* d : dropdownsIn(card)) {
        if (d->oscAddress() == address)
            return QString::number(d->selected());
    }
    return {};
}

// Empty until the log holds a received row for the address, so callers can poll it. The first such
// row wins: after two pushes to one address it would still report the answer to the first.
std::optional<OscStatus> receivedStatus(const LogCapture& log, const QString& address)
{
    for (const OscLogEntry& e : log.rows) {
        if (e.address == address && e.direction == Direction::received)
            return e.status;
    }
    return std::nullopt;
}

// What reached the device besides the handshake, in order.
QStringList sentAddresses(const sim::DeviceSim& sim)
{
    QStringList out;
    // The round-trip marker is not filtered out here. A test that sends one has to count it.
    for (const auto& m : sim.received()) {
        if (m.address != QLatin1String("/sync") && m.address != QLatin1String("/ack"))
            out << m.address;
    }
    return out;
}

using test::chooseFromMenu;

// A simulated device with the glitch card on send 2. card stays null until start() has succeeded,
// so a test must verify start() before it touches the card.
struct GlitchDevice : SendDevice {
    SendGlitch* card = nullptr;

    bool start()
    {
        // The link comes first. When it fails no card is built, and the caller's QVERIFY ends the
        // test.
        if (!connect())
            return false;
        card = place(new SendGlitch, {QStringLiteral("send/2")});
        return true;
    }
};

} // namespace

class TestSendGlitch : public QObject {
    Q_OBJECT
private slots:
    // Each row starts with an empty registry. Otherwise a value cached by an earlier row would
    // show up on the newly built card, and the rows that expect "off" or "0" after a refusal would
    // fail.
    void init() { OscRegistry::instance().resetForTesting(); }

    void panels_data();
    void panels();
    void knobTurns_data();
    void knobTurns();
    void toggleTapsSendOneThenZero();
    void pressAcrossADisablingIsNoTap();
    void maskTapsSendTheWholeMask();
    void dropdownSendsTheIndex();
    void deviceValues_data();
    void deviceValues();
    void resetAfterThePresetReset();
    void resetMirrorsTheDefaults_data();
    void resetMirrorsTheDefaults();
};

// The columns add up to 29 knobs, 11 dropdowns, 10 toggles and 1 mask, which makes 51. Moving a
// control to another panel therefore takes a change in two rows.
void TestSendGlitch::panels_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("knobs");
    QTest::addColumn<int>("dropdowns");
    QTest::addColumn<int>("toggles");
    QTest::addColumn<int>("masks");
    QTest::newRow("Frame Buffer") << "Frame Buffer" << 8 << 0 << 0 << 0;
    QTest::newRow("MFC") << "MFC" << 8 << 0 << 2 << 0;
    QTest::newRow("Memory Control") << "Memory Control" << 1 << 6 << 1 << 0;
    QTest::newRow("Genlock / Temporal") << "Genlock / Temporal" << 5 << 2 << 1 << 0;
    QTest::newRow("Planar / Field") << "Planar / Field" << 3 << 0 << 6 << 0;
    QTest::newRow("Roll / Tear") << "Roll / Tear" << 4 << 0 << 0 << 0;
    QTest::newRow("Output Mux") << "Output Mux" << 0 << 2 << 0 << 0;
    QTest::newRow("Pixel Bus") << "Pixel Bus" << 0 << 1 << 0 << 1;
}

// Each panel holds its share of the 51 controls, all bound below
// "/send/<n>/glitch/".
void TestSendGlitch::panels()
{
    QFETCH(QString, panel);
    QFETCH(int, knobs);
    QFETCH(int, dropdowns);
    QFETCH(int, toggles);
    QFETCH(int, masks);

    GlitchDevice device;
    QVERIFY(device.start());
    // Knobs, dropdowns and the other controls each give their address through a different call, so
    // the caller passes in how to read it along with the list.
    const auto count = [&](auto controls, auto addressOf) {
        int n = 0;
        for (auto* c : controls) {
            // The lists cover the whole card, and the row counts only the controls whose nearest
            // panel bears its title.
            if (panelTitle(c) != panel)
                continue;
            ++n;
            if (!addressOf(c).startsWith(kGlitch))
                qWarning() << "bound elsewhere:" << addressOf(c);
        }
        return n;
    };
    QCOMPARE(count(device.card->findChildren<OscRotaryKnob*>(), [](auto* c) { return c->boundAddress(); }), knobs);
    QCOMPARE(count(dropdownsIn(device.card), [](auto* c) { return c->oscAddress(); }),
             dropdowns);
    QCOMPARE(count(device.card->findChildren<GlitchToggle*>(), [](auto* c) { return c->binding()->oscAddress(); }),
             toggles);
    QCOMPARE(count(device.card->findChildren<GlitchBitMask*>(), [](auto* c) { return c->binding()->oscAddress(); }),
             masks);
    // The card itself is bound one level up, at "/send/2", outside the glitch registers.
    // deviceValues shows what it does with messages sent there.
    QCOMPARE(device.card->binding()->oscAddress(), kBase);
}

// "start" is where the drag begins, not what the knob snaps to. Hyst starts at 100 here and is
// still drawn to its own initial value, 32.
void TestSendGlitch::knobTurns_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("start");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("sent");

    // The target lies beyond the end of the range, so this row checks the clamping on the far
    // negative side.
    QTest::newRow("Wr Addr fully left sends -65535") << "write_addr_offset" << -65535 << 65535 << 0 << -70000.0
                                                     << -65535;
    // 2 % of 8191 is about 163.8. 8041 is 150 away and returns to 8191, and 7891 in the next row
    // is 300 away and stays.
    QTest::newRow("Mask 150 below 8191 snaps back") << "mirror_mask" << 0 << 8191 << 8191 << 8041.0 << 8191;
    QTest::newRow("Mask 300 below 8191 lets go") << "mirror_mask" << 0 << 8191 << 8191 << 7891.0 << 7891;
    // The range of 7 gives a snap distance of only 0.14, so the whole numbers next to 0 remain
    // within reach.
    QTest::newRow("FFC Map at 3 sends 3") << "write_ffc_map" << 0 << 7 << 0 << 3.0 << 3;
    QTest::newRow("FFC Map from 3 to 0.1 snaps to 0") << "write_ffc_map" << 0 << 7 << 3 << 0.1 << 0;
    // Register names are matched with their case, so an address put into lower case somewhere
    // would leave this knob unfound.
    QTest::newRow("H Delay keeps its capital letter") << "gen_dlyH" << -500 << 500 << 0 << 120.0 << 120;
    // 2 % of 1000 is 20, and 45 is 13 away from 32.
    QTest::newRow("Hyst within 20 of 32 snaps to 32") << "gen_hyst" << 0 << 1000 << 100 << 45.0 << 32;
}

// A turn goes out as one int32 on the knob's register, snapped to the
// knob's start within 2 % of its range.
void TestSendGlitch::knobTurns()
{
    QFETCH(QString, key);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, start);
    QFETCH(double, to);
    QFETCH(int, sent);

    GlitchDevice device;
    QVERIFY(device.start());
    const QString address = kGlitch + key;
    OscRotaryKnob* knob = controlOn<OscRotaryKnob>(device.card, address);
    QVERIFY(knob);
    QCOMPARE(knob->config().knob.format, QStringLiteral("%d"));
    // Placed without sending, so what arrives at the device is the result of the turn.
    knob->setValue(start, false, false);

    // The travel is worked out from the row's ends and not from the knob's. A knob with a
    // different range would land on another value and fail, which makes this a check of the range
    // as well.
    KnobHand{knob->knob()}.drag({travelFor(min, max, start, to)});
    QCOMPARE(knob->value(), double(sent));
    // Waits for a first message, since last() needs one. The turn may send values on its way, and
    // the last one is what counts.
    QTRY_VERIFY(!device.sentOn(address).isEmpty());
    const auto last = device.sentOn(address).last();
    QCOMPARE(last.typeTags, QStringLiteral("i"));
    QCOMPARE(last.args.first().toInt(), sent);
}

// A toggle sends 1 when switched on and 0 when switched off.
void TestSendGlitch::toggleTapsSendOneThenZero()
{
    GlitchDevice device;
    QVERIFY(device.start());
    const QString address = kGlitch + QStringLiteral("mirror_x");
    GlitchToggle* toggle = controlOn<GlitchToggle>(device.card, address);
    QVERIFY(toggle);
    QCOMPARE(toggle->label(), QStringLiteral("Mirror X"));
    // The card is not shown in this test, so the toggle is given its preferred size before its box
    // is asked for and tapped.
    toggle->resize(toggle->sizeHint());

    test::tap(toggle, toggle->boxRect().center());
    QVERIFY(toggle->isOn());
    test::tap(toggle, toggle->boxRect().center());
    QVERIFY(!toggle->isOn());
    // Both taps are made before anything is awaited. Two messages must arrive, one for each, and
    // in the order of the taps.
    QTRY_COMPARE(device.sentOn(address).size(), 2);
    const auto sent = device.sentOn(address);
    // Joining the tags checks both messages at once: "ii" means that each carries a single int32.
    QCOMPARE(sent[0].typeTags + sent[1].typeTags, QStringLiteral("ii"));
    QCOMPARE(sent[0].args.first().toInt(), 1);
    QCOMPARE(sent[1].args.first().toInt(), 0);
}

// A press held while the card is disabled (the link went, say) and released
// once it is back is no tap: nothing flips, nothing is sent.
void TestSendGlitch::pressAcrossADisablingIsNoTap()
{
    GlitchDevice device;
    QVERIFY(device.start());
    const QString address = kGlitch + QStringLiteral("mirror_x");
    GlitchToggle* toggle = controlOn<GlitchToggle>(device.card, address);
    QVERIFY(toggle);
    toggle->resize(toggle->sizeHint());

    test::press(toggle, toggle->boxRect().center());
    // Disabling and enabling again between press and release is the whole point. A toggle that
    // still remembered the press would flip at the release below.
    toggle->setEnabled(false);
    toggle->setEnabled(true);
    test::release(toggle, toggle->boxRect().center());
    QVERIFY(!toggle->isOn());
    // A complete tap afterwards has to work as usual, so forgetting the press must not leave the
    // toggle stuck.
    test::tap(toggle, toggle->boxRect().center());
    QVERIFY(toggle->isOn());
    // One message in all, and it is the 1 of the complete tap. Had the broken press counted too,
    // there would be another one before it.
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    QCOMPARE(device.sentOn(address).first().args.first().toInt(), 1);
}

// Tapping "Cb" then "Cr" sends the whole mask each time: 2, then 6.
void TestSendGlitch::maskTapsSendTheWholeMask()
{
    GlitchDevice device;
    QVERIFY(device.start());
    const QString address = kGlitch + QStringLiteral("bit_swap");
    GlitchBitMask* mask = controlOn<GlitchBitMask>(device.card, address);
    QVERIFY(mask);
    mask->resize(mask->sizeHint());

    // Chip 1 stands for bit 1, value 2, and chip 2 for bit 2, value 4. The second tap adds to the
    // first: 2 + 4 = 6.
    test::tap(mask, mask->chipRect(1).center());
    test::tap(mask, mask->chipRect(2).center());
    QCOMPARE(mask->mask(), 6);
    QTRY_COMPARE(device.sentOn(address).size(), 2);
    const auto sent = device.sentOn(address);
    QCOMPARE(sent[0].typeTags + sent[1].typeTags, QStringLiteral("ii"));
    // The first message holds 2 and the second 6, not 4: the device is sent the complete new state
    // and not the bit that changed.
    QCOMPARE(sent[0].args.first().toInt(), 2);
    QCOMPARE(sent[1].args.first().toInt(), 6);
}

// Choosing "3: 444 IO.3" sends the index 3 as int32.
void TestSendGlitch::dropdownSendsTheIndex()
{
    GlitchDevice device;
    QVERIFY(device.start());
    device.root.resize(1200, 900);
    // Choosing from the menu needs a visible window with its layout done, unlike the taps in the
    // tests before.
    device.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));
    const QString address = kGlitch + QStringLiteral("outmux_mode");
    OscDropdown<int>* mode = nullptr;
    for (auto* d : dropdownsIn(device.card)) {
        if (d->oscAddress() == address)
            mode = d;
    }
    QVERIFY(mode);
    QCOMPARE(mode->config().width, 120.0);
    chooseFromMenu(mode->dropdown(), 3);
    // The selection changes at once, before the message has reached the device.
    QCOMPARE(mode->selected(), 3);
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    QCOMPARE(device.sentOn(address).first().typeTags, QStringLiteral("i"));
    QCOMPARE(device.sentOn(address).first().args.first().toInt(), 3);
}

// Every row starts from a new card on which these controls are at "off" or "0", so a refused value
// is recognised by that text still being there.
void TestSendGlitch::deviceValues_data()
{
    QTest::addColumn<QString>("key");  // "" is the card's own address
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shows");

    const int ok = int(OscStatus::ok);
    const int error = int(OscStatus::error);
    QTest::newRow("Mirror X 2 is on") << "mirror_x" << QVariantList{2} << ok << "on";
    QTest::newRow("Mirror X T is refused") << "mirror_x" << QVariantList{true} << error << "off";
    QTest::newRow("Mirror X 1.0 is refused") << "mirror_x" << QVariantList{1.0} << error << "off";
    QTest::newRow("Mirror X empty is refused") << "mirror_x" << QVariantList{} << error << "off";
    // 8 is the highest index taken and 9 the first one refused. A dropdown has no nearest option
    // to fall back on, unlike the knob below.
    QTest::newRow("OutMux Mode 8 is taken") << "outmux_mode" << QVariantList{8} << ok << "8";
    QTest::newRow("OutMux Mode 9 is refused") << "outmux_mode" << QVariantList{9} << error << "0";
    QTest::newRow("OutMux Mode 1.0 is refused") << "outmux_mode" << QVariantList{1.0} << error << "0";
    // The mask keeps its three lowest bits: 13 is 8 + 4 + 1, and without the 8 it shows 5. The
    // message still counts as ok.
    QTest::newRow("Bit Swap 13 shows 5") << "bit_swap" << QVariantList{13} << ok << "5";
    QTest::newRow("Bit Swap text is refused") << "bit_swap" << QVariantList{QStringLiteral("3")} << error << "0";
    QTest::newRow("Stride 30 turns the knob") << "stride_offset" << QVariantList{30} << ok << "30";
    // A knob takes a number beyond its range and shows the nearest end, here 50, and answers ok.
    // It does not refuse it.
    QTest::newRow("Stride 99 shows its end") << "stride_offset" << QVariantList{99} << ok << "50";
    // An empty key selects the send's own address. No control sits there, so shown() gives an
    // empty text.
    QTest::newRow("the send's own address refuses 1") << "" << QVariantList{1} << error << "";
    QTest::newRow("the send's own address refuses text") << "" << QVariantList{QStringLiteral("x")} << error << "";
}

// A value from the device sets the control or is answered with error and
// leaves it as it was; the send's own address takes nothing.
void TestSendGlitch::deviceValues()
{
    QFETCH(QString, key);
    QFETCH(QVariantList, args);
    QFETCH(int, status);
    QFETCH(QString, shows);

    // Created before the device, so it is listening from the handshake on and is destroyed after
    // the device.
    LogCapture log;
    GlitchDevice device;
    QVERIFY(device.start());
    const QString address = key.isEmpty() ? kBase : kGlitch + key;
    device.sim.push(address, args);
    // The push travels over UDP and is handled later in the event loop. The log row already holds
    // the status, so once it is there the control has been dealt with too.
    QTRY_VERIFY(receivedStatus(log, address).has_value());
    // The optional may be opened here because the wait above returns from the test when it stays
    // empty.
    QCOMPARE(int(*receivedStatus(log, address)), status);
    QCOMPARE(shown(device.card, address), shows);
}

// The Texture card's reset runs the card's after its own preset reset:
// the device hears the preset reset, then exactly six messages in order.
void TestSendGlitch::resetAfterThePresetReset()
{
    GlitchDevice device;
    // Installed before the connection is made. The store then answers the card's preset reset and
    // notes which path was asked for.
    sim::SimPresetStore* presets = sim::installPresetHandlers(device.sim);
    QVERIFY(device.connect());
    // Kept in a pointer of its own because it is needed twice, as the card's content and in the
    // onReset handler.
    auto* glitch = new SendGlitch;
    auto* card = device.place(new LabeledCard(QStringLiteral("Texture"), glitch,
                                              {.snapshotPath = QStringLiteral("texture"),
                                               .onReset = [glitch] { glitch->reset(); }}),
                              {QStringLiteral("send/2")});
    card->resetPreset();
    // One message from the preset reset and six from the glitch card.
    QTRY_COMPARE(sentAddresses(device.sim).size(), 7);
    QCOMPARE(sentAddresses(device.sim), (QStringList{
                                            QStringLiteral("/assets/presets/reset"),
                                            QStringLiteral("/send/2/glitch/reset"),
                                            QStringLiteral("/send/2/glitch/gac_enable"),
                                            QStringLiteral("/poster/enable"),
                                            QStringLiteral("/send/2/glitch/warp_enable"),
                                            QStringLiteral("/send/2/glitch/uc_enable"),
                                            QStringLiteral("/send/2/glitch/uc_fx"),
                                        }));
    // The path is made up of the card's place, "send/2", and its snapshotPath, "texture".
    QCOMPARE(presets->resets(), QStringList{QStringLiteral("/send/2/texture")});
    const auto& received = device.sim.received();
    QStringList tags;
    QVariantList values;
    for (const auto& m : received) {
        // Leaves out the handshake and the preset reset, so that six tags and six values remain,
        // in the order of the addresses checked above.
        if (m.address.startsWith(QLatin1String("/send/2/glitch/")) || m.address == QLatin1String("/poster/enable")) {
            tags << m.typeTags;
            values << m.args.first();
        }
    }
    // The glitch reset carries an OSC true, written as the tag T, and the five switches after it
    // an int32 zero. Tags and values are compared separately so that the wire type is checked as
    // well.
    QCOMPARE(tags, (QStringList{"T", "i", "i", "i", "i", "i"}));
    QCOMPARE(values, (QVariantList{true, 0, 0, 0, 0, 0}));
    QVERIFY(test::nothingElseSent(device.sim, device.network));
    // The check above sends a marker through the link to be sure nothing else is on its way. That
    // marker is now in the list as the eighth message.
    QCOMPARE(sentAddresses(device.sim).size(), 7 + 1);  // and the marker
}

// "cached" has the type the registry must hold, and the test branches on it. The expected values
// are not all zero, so clearing every register to 0 would not pass.
void TestSendGlitch::resetMirrorsTheDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("cached");
    QTest::addColumn<QString>("shows");  // "" for a register without a control

    QTest::newRow("Buf ID 4: Out 0") << "buf_id" << QVariant(4) << "4";
    QTest::newRow("Cb Buf Type 1") << "cb_buf_type" << QVariant(1) << "1";
    QTest::newRow("Cr Buf Type 2") << "cr_buf_type" << QVariant(2) << "2";
    QTest::newRow("OutMux Mode 1") << "outmux_mode" << QVariant(1) << "1";
    QTest::newRow("Fine Mode 2") << "gen_fine" << QVariant(2) << "2";
    QTest::newRow("Hyst 32") << "gen_hyst" << QVariant(32) << "32";
    QTest::newRow("Mask 8191") << "mirror_mask" << QVariant(8191) << "8191";
    QTest::newRow("Clamp 8191") << "mirror_clamp" << QVariant(8191) << "8191";
    QTest::newRow("Mirror X off") << "mirror_x" << QVariant(0) << "off";
    QTest::newRow("Bit Swap 0") << "bit_swap" << QVariant(0) << "0";
    QTest::newRow("Stride 0") << "stride_offset" << QVariant(0) << "0";
    // Registers without a control get their default as well, and it can be seen only in the cache.
    QTest::newRow("uc_cx 960 without a control") << "uc_cx" << QVariant(960) << "";
    QTest::newRow("warp_zoom 1000 without a control") << "warp_zoom" << QVariant(1000) << "";
    QTest::newRow("gac_x 896 without a control") << "gac_x" << QVariant(896) << "";
    // The one row with a bool. An int 0 in the cache would not do for it.
    QTest::newRow("enable false without a control") << "enable" << QVariant(false) << "";
}

// After the controls moved away, a reset puts the defaults in the cache and
// on every control, and never logs them as received from the device.
void TestSendGlitch::resetMirrorsTheDefaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, cached);
    QFETCH(QString, shows);

    LogCapture log;
    GlitchDevice device;
    QVERIFY(device.start());
    const QString address = kGlitch + key;
    // 3 differs from the default of each of these six, so the reset has something to undo on each
    // of them.
    for (const char* moved : {"buf_id", "cb_buf_type", "outmux_mode", "gen_fine", "mirror_x", "bit_swap"})
        device.sim.push(kGlitch + QLatin1String(moved), {3});
    device.sim.push(kGlitch + QStringLiteral("stride_offset"), {7});
    device.sim.push(kGlitch + QStringLiteral("gen_hyst"), {500});
    // The pushes arrive one by one, so the reset must wait until they have taken effect. A late
    // one would put its value on top of the default.
    QTRY_COMPARE(shown(device.card, kGlitch + QStringLiteral("gen_hyst")), QStringLiteral("500"));
    QTRY_COMPARE(shown(device.card, kGlitch + QStringLiteral("bit_swap")), QStringLiteral("3"));
    // Log rows are delivered with a delay. Rows of the pushes that came in after the count below
    // would be taken for rows of the reset, and they are marked as received.
    QTRY_COMPARE(pendingOscLogRows(), 0);
    const qsizetype rowsBefore = log.rows.size();

    device.card->reset();
    // Looked up straight after reset() without waiting: the defaults have to be in the cache when
    // it returns, not when the device answers.
    const OscParam* param = OscRegistry::instance().allParams().find(address);
    QVERIFY(param);
    QCOMPARE(param->value().size(), 1);
    const OscArg& value = param->value().first();
    // The type is checked before the value, since reading a bool as an int or the other way round
    // could hide a wrong type.
    if (cached.typeId() == QMetaType::Bool) {
        QVERIFY(value.isBool());
        QCOMPARE(value.toBool(), cached.toBool());
    } else {
        QVERIFY(value.isInt());
        QCOMPARE(value.toInt(), cached.toInt());
    }
    QCOMPARE(shown(device.card, address), shows);
    // The reset sends its six messages and no more. The defaults are set locally and not sent one
    // by one.
    QTRY_COMPARE(sentAddresses(device.sim).size(), 6);
    // Waits once more, so that the rows written by the reset are all in the log before they are
    // looked at.
    QTRY_COMPARE(pendingOscLogRows(), 0);
    for (qsizetype i = rowsBefore; i < log.rows.size(); ++i)
        QVERIFY2(log.rows[i].direction != Direction::received, qPrintable(log.rows[i].address));
}

// Supplies main() and the application object. The next line takes in moc's output, which has to
// follow the class as that is declared in this .cpp.
QTEST_MAIN(TestSendGlitch)
#include "tst_send_glitch.moc"
