/*
 * Builds a card of glitch controls and can bring it back to its defaults. Small helpers make the
 * knobs, toggles and dropdowns, one function per panel groups them, and the constructor sets the
 * panels in three rows under the path segment "glitch". SendGlitch keeps no pointers to the
 * controls: reset() works by address alone, sending a few messages and dispatching the other
 * defaults locally. A key or start value changed in a panel therefore needs the same change in the
 * default tables.
 */
#include "app/send/effects/send_glitch.h"

#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/send/effects/control_flow.h"
#include "app/send/effects/glitch_bit_mask.h"
#include "app/send/effects/glitch_toggle.h"
#include "app/send/send_builders.h"

#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace velto {
namespace {

// Shared by the knobs made through knob(), the bipolar ones included, so a change here alters the
// snapping of the whole card.
constexpr double kGlitchSnapShare = 0.02;

// Left at its defaults, this gives a one-sided knob that starts at 0. Callers name just the member
// that differs, as in {.start = 8191}.
struct GlitchKnob {
    bool bipolar = false;
    int start = 0;  // also the default and the one snap point
};

// `key` is a single segment, not a full path: the "glitch" segment and the page above supply what
// comes before it.
KnobSlot* knob(const QString& label, const QString& key, int min, int max, GlitchKnob spec = {})
{
    return effectKnob(label, key, min, max,
                      {.bipolar = spec.bipolar, .initial = spec.start, .snapShare = kGlitchSnapShare});
}

// A range of 50 gives a knob from -50 to 50. The start isn't passed, so it stays at 0, the middle.
KnobSlot* bipolar(const QString& label, const QString& key, int range)
{
    return knob(label, key, -range, range, {.bipolar = true});
}

// GlitchToggle takes no key of its own, so the segment around it supplies that part of the
// address. Without the wrapper, two toggles of one panel would have nothing to tell their
// addresses apart.
QWidget* toggle(const QString& label, const QString& key)
{
    return new OscPathSegment(key, new GlitchToggle(label));
}

QWidget* dropdown(const QString& label, const QString& key, const QStringList& items, double width)
{
    return effectDropdown(label, key, items, width);
}

// The order of `controls` is the order in which ControlFlow places them. The list is copied into a
// QList because that is what its constructor takes.
QWidget* panel(const QString& title, std::initializer_list<QWidget*> controls)
{
    return new Panel(new ControlFlow(QList<QWidget*>(controls)), {.title = title});
}

// One list for the three buffer-type dropdowns. Each text begins with its own index, so an entry
// put in anywhere but at the end would make the numbers wrong. After a reset the three stand at 0,
// 1 and 2: each plane on its own type.
QStringList planes()
{
    return {QStringLiteral("0: Y"), QStringLiteral("1: Cb"), QStringLiteral("2: Cr")};
}

// These controls start at 0, and their keys are listed in kZeroedRegisters, so a reset takes them
// back to where they began. A new knob with another start value would need a table entry with that
// value instead.
QWidget* frameBuffer()
{
    return panel(QStringLiteral("Frame Buffer"),
                 {
                     bipolar(QStringLiteral("Stride"), QStringLiteral("stride_offset"), 50),
                     bipolar(QStringLiteral("Row Ofs"), QStringLiteral("row_offset"), 500),
                     bipolar(QStringLiteral("Addr Ofs"), QStringLiteral("addr_offset"), 1000),
                     knob(QStringLiteral("FFC Map"), QStringLiteral("write_ffc_map"), 0, 7),
                     knob(QStringLiteral("MFC Buf"), QStringLiteral("mfc_read_buf"), 0, 7),
                     bipolar(QStringLiteral("Wr Addr"), QStringLiteral("write_addr_offset"), 65535),
                     knob(QStringLiteral("Wr Phase"), QStringLiteral("write_phase"), 0, 6),
                     knob(QStringLiteral("Row Rpt"), QStringLiteral("row_repeat"), 0, 2160),
                 });
}

// Mask and Clamp are the exceptions here: they start at the top of their range, 8191, and
// kMirrorDefaults repeats that number for the reset. The other keys of the panel go back to 0.
QWidget* mirroring()
{
    return panel(QStringLiteral("MFC"),
                 {
                     bipolar(QStringLiteral("Valid Lns"), QStringLiteral("valid_lines"), 30),
                     toggle(QStringLiteral("Mirror X"), QStringLiteral("mirror_x")),
                     toggle(QStringLiteral("Mirror Y"), QStringLiteral("mirror_y")),
                     bipolar(QStringLiteral("Off X"), QStringLiteral("mirror_off_x"), 8191),
                     bipolar(QStringLiteral("Off Y"), QStringLiteral("mirror_off_y"), 8191),
                     knob(QStringLiteral("Shear"), QStringLiteral("shear_x"), 0, 15),
                     knob(QStringLiteral("Line Jump"), QStringLiteral("line_jump"), 0, 31),
                     knob(QStringLiteral("Line Init"), QStringLiteral("line_init"), 0, 31),
                     knob(QStringLiteral("Mask"), QStringLiteral("mirror_mask"), 0, 8191, {.start = 8191}),
                     knob(QStringLiteral("Clamp"), QStringLiteral("mirror_clamp"), 0, 8191, {.start = 8191}),
                 });
}

// The defaults of this panel come from two tables. Four keys go to 0 through kZeroedRegisters, as
// does y_buf_type, while kPathDefaults sets buf_id to 4, the entry "4: Out 0", and the Cb and Cr
// types to 1 and 2.
QWidget* memoryControl()
{
    return panel(QStringLiteral("Memory Control"),
                 {
                     toggle(QStringLiteral("No Limits"), QStringLiteral("addr_limit_disable")),
                     bipolar(QStringLiteral("Col Win"), QStringLiteral("col_window"), 1000),
                     dropdown(QStringLiteral("Bit Precision"), QStringLiteral("bit_precision"),
                              {QStringLiteral("0: 8bpp"), QStringLiteral("1: 10bpp"), QStringLiteral("2: 4/5bpp"),
                               QStringLiteral("3: 12bpp")},
                              110),
                     dropdown(QStringLiteral("Map Mode"), QStringLiteral("map_mode"),
                              {QStringLiteral("0: 1D Map"), QStringLiteral("1: 2D Map")}, 110),
                     dropdown(QStringLiteral("Buf ID"), QStringLiteral("buf_id"),
                              {QStringLiteral("0: In 0"), QStringLiteral("1: In 1"), QStringLiteral("2: In 2"),
                               QStringLiteral("3: In 3"), QStringLiteral("4: Out 0"), QStringLiteral("5: Out 1"),
                               QStringLiteral("6: Out 2"), QStringLiteral("7: Out 3")},
                              90),
                     dropdown(QStringLiteral("Y Buf Type"), QStringLiteral("y_buf_type"), planes(), 74),
                     dropdown(QStringLiteral("Cb Buf Type"), QStringLiteral("cb_buf_type"), planes(), 78),
                     dropdown(QStringLiteral("Cr Buf Type"), QStringLiteral("cr_buf_type"), planes(), 78),
                 });
}

// Hyst starts at 32 and kPathDefaults holds the same 32, so the two must change together. Fine
// Mode resets to 2, "2: Frame-lock"; the panel's other keys reset to 0.
QWidget* genlock()
{
    return panel(QStringLiteral("Genlock / Temporal"),
                 {
                     bipolar(QStringLiteral("H Delay"), QStringLiteral("gen_dlyH"), 500),
                     bipolar(QStringLiteral("V Delay"), QStringLiteral("gen_dlyV"), 100),
                     knob(QStringLiteral("Hyst"), QStringLiteral("gen_hyst"), 0, 1000, {.start = 32}),
                     dropdown(QStringLiteral("Fine Mode"), QStringLiteral("gen_fine"),
                              {QStringLiteral("0: Free-run"), QStringLiteral("1: Frame-sync"),
                               QStringLiteral("2: Frame-lock")},
                              120),
                     knob(QStringLiteral("Frame Dly"), QStringLiteral("frame_delay"), 0, 6),
                     toggle(QStringLiteral("Freeze"), QStringLiteral("y_freeze")),
                     dropdown(QStringLiteral("Skip"), QStringLiteral("skip_mode"),
                              {QStringLiteral("Off"), QStringLiteral("Overwrite"), QStringLiteral("Skip")}, 120),
                     knob(QStringLiteral("Skip Count"), QStringLiteral("skip_count"), 0, 255),
                 });
}

// Two-state registers are toggles and those from 0 to 3 are knobs. Both kinds are mirrored as the
// integer 0 on a reset, which suits the toggles too, since GlitchToggle uses the int32 wire form.
QWidget* planarField()
{
    return panel(QStringLiteral("Planar / Field"),
                 {
                     toggle(QStringLiteral("Y Bank"), QStringLiteral("dmem_y")),
                     toggle(QStringLiteral("Cb Bank"), QStringLiteral("dmem_cb")),
                     toggle(QStringLiteral("Cr Bank"), QStringLiteral("dmem_cr")),
                     toggle(QStringLiteral("Field Inv"), QStringLiteral("fid_inv")),
                     knob(QStringLiteral("Field Force"), QStringLiteral("fid_force"), 0, 3),
                     knob(QStringLiteral("2SI H"), QStringLiteral("si2_h"), 0, 3),
                     toggle(QStringLiteral("2SI HOff"), QStringLiteral("si2_hoff")),
                     knob(QStringLiteral("2SI V"), QStringLiteral("si2_v"), 0, 3),
                     toggle(QStringLiteral("2SI VOff"), QStringLiteral("si2_voff")),
                 });
}

// One-sided knobs that start at their lower end, 0, which is also their value in kZeroedRegisters.
QWidget* rollTear()
{
    return panel(QStringLiteral("Roll / Tear"),
                 {
                     knob(QStringLiteral("Cap X"), QStringLiteral("cap_x"), 0, 8191),
                     knob(QStringLiteral("Cap Y"), QStringLiteral("cap_y"), 0, 8191),
                     knob(QStringLiteral("Wr Dly V"), QStringLiteral("wr_delay_v"), 0, 31),
                     knob(QStringLiteral("Wr Dly H"), QStringLiteral("wr_delay_h"), 0, 255),
                 });
}

// The two dropdowns reset differently: outmux_mode goes to 1, "1: Single 12b", through
// kPathDefaults, and outmux_port to 0, "0: 1:1 Single", through kZeroedRegisters. The numbers in
// the texts are the list positions, so the order has to stay.
QWidget* outputMux()
{
    return panel(QStringLiteral("Output Mux"),
                 {
                     dropdown(QStringLiteral("OutMux Mode"), QStringLiteral("outmux_mode"),
                              {QStringLiteral("0: Disable"), QStringLiteral("1: Single 12b"),
                               QStringLiteral("2: Dual 444"), QStringLiteral("3: 444 IO.3"),
                               QStringLiteral("4: 444 DPIO.3"), QStringLiteral("5: 422 Single"),
                               QStringLiteral("6: 422 Dual"), QStringLiteral("7: 422a Single"),
                               QStringLiteral("8: 422 IO.2")},
                              120),
                     dropdown(QStringLiteral("OutMux Port"), QStringLiteral("outmux_port"),
                              {QStringLiteral("0: 1:1 Single"), QStringLiteral("1: 1:2 Dual"),
                               QStringLiteral("2: Interleave 1"), QStringLiteral("3: Interleave 2"),
                               QStringLiteral("4: 18b Dual"), QStringLiteral("5: All from vp")},
                              120),
                 });
}

// The last four Channel Swap entries repeat the first four with the bit swap added: entry 1 is
// "Y/Cb" and entry 1 + 4 = 5 is "Bit + Y/Cb". The bit mask, like the toggles, gets its key from a
// segment around it.
QWidget* pixelBus()
{
    return panel(QStringLiteral("Pixel Bus"),
                 {
                     dropdown(QStringLiteral("Channel Swap"), QStringLiteral("channel_swap"),
                              {QStringLiteral("Normal"), QStringLiteral("Y/Cb"), QStringLiteral("Y/Cr"),
                               QStringLiteral("Cb/Cr"), QStringLiteral("Bit Swap"), QStringLiteral("Bit + Y/Cb"),
                               QStringLiteral("Bit + Y/Cr"), QStringLiteral("Bit + Cb/Cr")},
                              120),
                     new OscPathSegment(QStringLiteral("bit_swap"), new GlitchBitMask),
                 });
}

using Mirror = std::pair<const char*, int>;

// The registers' defaults after a reset, grouped by the message that
// resets them on the device.
constexpr const char* kZeroedRegisters[] = {
    "channel_swap",  "bit_swap",      "stride_offset", "frame_delay",   "row_offset",        "addr_offset",
    "addr_limit_disable", "write_addr_offset", "write_phase", "row_repeat", "bit_precision",  "map_mode",
    "y_freeze",      "c_freeze",      "valid_lines",   "rows_per_frame", "col_window",       "gen_dlyH",
    "gen_dlyV",      "outmux_port",   "write_ffc_map", "mfc_read_buf",  "y_buf_type",        "even_odd_swap",
    "cbcr_swap",     "gac_enable",    "gac_shear_src", "gac_shear_dst", "mirror_x",          "mirror_y",
    "mirror_off_x",  "mirror_off_y",  "shear_x",       "line_jump",     "line_init",         "dmem_y",
    "dmem_cb",       "dmem_cr",       "fid_inv",       "fid_force",     "si2_h",             "si2_hoff",
    "si2_v",         "si2_voff",      "cap_x",         "cap_y",         "wr_delay_v",        "wr_delay_h",
    "skip_mode",     "skip_count",
};
// The same 8191 as the start values of the Mask and Clamp knobs; zeroing these two with the other
// registers would leave the knobs at the wrong end.
constexpr Mirror kMirrorDefaults[] = {{"mirror_mask", 8191}, {"mirror_clamp", 8191}};
// Just the values that aren't 0. The position follows from the size: (1920 - 128) / 2 = 896 and
// (1080 - 128) / 2 = 476, so another size would need another position to stay centred.
constexpr Mirror kGacDefaults[] = {{"gac_x", 896}, {"gac_y", 476}, {"gac_size", 128}, {"gac_grid", 4}};
constexpr const char* kZeroedWarp[] = {
    "warp_enable", "warp_key_h",  "warp_key_v",   "warp_shear_x", "warp_shear_y", "warp_barrel", "warp_lens_x",
    "warp_lens_y", "warp_radius", "warp_wobble",  "warp_breathe", "warp_roam",    "warp_field",  "warp_famp",
};
// The warp values that don't reset to 0. A key belongs either here or in kZeroedWarp: in both, the
// later loop would win.
constexpr Mirror kWarpDefaults[] = {{"warp_zoom", 1000}, {"warp_speed", 250}, {"warp_ffreq", 300}};
constexpr const char* kZeroedColour[] = {"uc_enable", "uc_fx",    "uc_amp_r", "uc_amp_g",
                                         "uc_amp_b",  "uc_angle", "uc_speed"};
// The centre is half the 1920 by 1080 raster, 960 and 540. The colour keys that reset to 0 are in
// the table above.
constexpr Mirror kColourDefaults[] = {{"uc_amount", 127}, {"uc_freq", 100}, {"uc_cx", 960},
                                      {"uc_cy", 540},     {"uc_res", 16},   {"uc_bias", 1023}};
// Registers that no message of their own resets: reset() just mirrors these values. For the
// dropdowns the number is the entry's position, so reordering a list in its panel changes what the
// default means.
constexpr Mirror kPathDefaults[] = {{"cb_buf_type", 1}, {"cr_buf_type", 2}, {"outmux_mode", 1},
                                    {"buf_id", 4},      {"gen_hyst", 32},   {"gen_fine", 2}};

} // namespace

// The numbers given to the cells add up to 12 in each row: 5 + 7, 6 + 6 and 5 + 3 + 2 + 2.
// Widening one panel means taking as much from a neighbour to keep that sum. The binding is made
// for the card's own address, which reset() needs as its base.
SendGlitch::SendGlitch(QWidget* parent)
    : QWidget(parent)
    , m_binding(new OscBinding(this, [this](const OscArgs& args) { return onOscMessage(args); }))
{
    auto* top = new GridRow(false);
    top->addCell(frameBuffer(), 5);
    top->addCell(mirroring(), 7);
    auto* middle = new GridRow(true);
    middle->addCell(memoryControl(), 6);
    middle->addCell(genlock(), 6);
    auto* bottom = new GridRow(true);
    bottom->addCell(planarField(), 5);
    bottom->addCell(rollTear(), 3);
    bottom->addCell(outputMux(), 2);
    bottom->addCell(pixelBus(), 2);

    auto* column = new CardColumn({top, middle, bottom});
    // The panels wrap their controls, so the column's height comes from its
    // width; a fixed policy would hold it to the height of one long line.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The flag has to be set on the policy before the column takes it, as setSizePolicy() stores a
    // copy.
    policy.setHeightForWidth(true);
    column->setSizePolicy(policy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Puts "glitch" into the path of all the panels at once, matching the "/glitch/" that reset()
    // adds to the base.
    layout->addWidget(new OscPathSegment(QStringLiteral("glitch"), column));
}

SendGlitch::~SendGlitch() = default;

OscStatus SendGlitch::onOscMessage(const OscArgs&)
{
    // The send's own address carries no value of its own.
    return OscStatus::error;
}

// Messages go out first in each group and the values they lead to are mirrored after them, so the
// controls end on the defaults. Nothing here waits for the device or looks at whether a send
// succeeded.
void SendGlitch::reset()
{
    // Without an address of its own the card would build paths starting at "/glitch/", which
    // belong to no send, so it leaves before sending or mirroring anything.
    const QString base = m_binding->oscAddress();
    if (base.isEmpty())
        return;
    // For a base of "/send/1" the key "skip_mode" becomes "/send/1/glitch/skip_mode".
    const QString glitch = base + QStringLiteral("/glitch/");
    auto& registry = OscRegistry::instance();
    // Mirrored values are what the device resets to, not what it reported:
    // they go in as local echoes, so the log never shows them as received.
    const auto mirror = [&](const char* key, const OscArg& value) {
        const QString address = glitch + QLatin1String(key);
        // Registered before the dispatch because the tables also hold keys that have no control on
        // this card, such as "rows_per_frame".
        registry.registerAddress(address);
        registry.dispatchLocal(address, OscArgs{value});
    };
    // The status is dropped on purpose: one refused message must not keep the rest of the reset
    // from running.
    const auto send = [&](const QString& address, const OscArg& value, OscEcho echo) {
        (void)m_binding->sendOsc(value, address, echo);
    };
    const auto sendRegister = [&](const char* key, const OscArg& value) {
        // The echo is forced, so local controls on this address follow the message without a
        // separate mirror() call.
        send(glitch + QLatin1String(key), value, OscEcho::always);
    };

    // One message stands for the whole of kZeroedRegisters and kMirrorDefaults; the two loops
    // after it send nothing to the device.
    sendRegister("reset", OscArg(true));
    for (const char* key : kZeroedRegisters)
        mirror(key, OscArg(0));
    for (const auto& [key, value] : kMirrorDefaults)
        mirror(key, OscArg(value));
    // Sent as a message although the loop above has already mirrored the same 0: the mirror
    // reaches local controls, not the device.
    sendRegister("gac_enable", OscArg(0));
    for (const auto& [key, value] : kGacDefaults)
        mirror(key, OscArg(value));
    // An absolute address outside this send's path, so it goes through send() without the "glitch"
    // prefix, and without an echo.
    send(QStringLiteral("/poster/enable"), OscArg(0), OscEcho::never);
    sendRegister("warp_enable", OscArg(0));
    for (const char* key : kZeroedWarp)
        mirror(key, OscArg(0));
    for (const auto& [key, value] : kWarpDefaults)
        mirror(key, OscArg(value));
    // The colour group needs two messages, one for the switch and one for the basis. Both keys are
    // mirrored again with kZeroedColour, which does no harm as the value is the same 0.
    sendRegister("uc_enable", OscArg(0));
    sendRegister("uc_fx", OscArg(0));
    for (const char* key : kZeroedColour)
        mirror(key, OscArg(0));
    for (const auto& [key, value] : kColourDefaults)
        mirror(key, OscArg(value));
    for (const auto& [key, value] : kPathDefaults)
        mirror(key, OscArg(value));
    // Mirrored as a bool, unlike the integers before it; mirror() takes a ready OscArg, so the
    // caller picks the type.
    mirror("enable", OscArg(false));
}

} // namespace velto
