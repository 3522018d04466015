/*
 * Static description of the video DAC's registers: constant tables give each control its label,
 * key, kind, width or range, flags and help text, and small accessor functions hand out views of
 * them. The accessors return spans or pointers into static storage, so callers own nothing and the
 * views stay valid while the program runs. Keys tie the parts together: a dropdown row finds its
 * choices through dropdown(), and help text is found through tooltipFor(). The first help lookup
 * gathers the texts of all tables into one hash, which later lookups reuse. No register values are
 * held here.
 */
#include "app/system/dac/dac_tables.h"

#include <QHash>
#include <QRegularExpression>

#include <array>

namespace velto::dac {
namespace {

// label, key, kind, bits, min, max, initial, bipolar, read-only, help text
constexpr Control kSystemControl[] = {
    {"ARST_FUNC_N", "system/ctl/arst_func_n", Kind::toggle, 0, 0, 0, 0, false, false,
     "Active-low software reset: 0 holds functional blocks in reset (I2C values kept), 1 is normal; reissue after a video format change to resync the timing generator."},
    {"Chip MS", "system/ctl/chip_ms", Kind::toggle, 0, 0, 0, 0, false, false,
     "Chip mode select: 0 slave (syncs to incoming video sync signals), 1 master (requests data and generates input timing; only valid in VESA/DTG mode)."},
    {"Chip Pwdn", "system/ctl/chip_pwdn", Kind::toggle, 0, 0, 0, 0, false, false,
     "Chip power down: powers down all digital logic except the I2C interface."},
    {"DAC Pwdn", "system/ctl/dac_pwdn", Kind::toggle, 0, 0, 0, 0, false, false,
     "DAC power down: puts the DAC channels into power-down while digital logic stays active."},
    {"DLL Bypass", "system/ctl/dll_bypass", Kind::toggle, 0, 0, 0, 0, false, false,
     "DLL bypass: uses the CLKIN pin directly as the 2x clock instead of the DLL-generated one. Intended for test purposes only."},
    {"DLL Freq Sel", "system/ctl/dll_freq_sel", Kind::toggle, 0, 0, 0, 0, false, false,
     "Sets the DLL 2x clock frequency range: 0 high range (40-80 MHz pixel clock), 1 low range (10-40 MHz)."},
    {"VESA Clk", "system/ctl/vesa_clk", Kind::toggle, 0, 0, 0, 0, false, false,
     "Clock mode: 1 makes all clocks identical and bypasses the DLL for a direct >80 MSPS (e.g. 205 MHz VESA) input; no internal 2x interpolation."},
    {"VESA Bars", "system/ctl/vesa_colorbars", Kind::toggle, 0, 0, 0, 0, false, false,
     "Generates an internal color-bar test pattern (external video inputs ignored); only supported in VESA PC-graphics master mode."},
};

// Register rows give their size in bits and leave min and max at 0. Y Delay has 2 bits, so its
// field can hold 0 to 3. Toggles need neither a width nor a range and leave all the numbers at 0.
constexpr Control kTestControl[] = {
    {"DigBypass", "test/digbypass", Kind::toggle, 0, 0, 0, 0, false, false,
     "Bypasses the digital logic to drive the DACs directly from the input bus."},
    {"Force Off", "test/force_off", Kind::toggle, 0, 0, 0, 0, false, false,
     "Bypass for DAC offsets: when set, programmed offsets are always added to DAC codes regardless of mode or dtg_state."},
    {"Y Delay", "test/ydelay", Kind::reg, 2, 0, 0, 0, false, false,
     "Adjusts the delay of the Y channel during YCbCr modes."},
    {"Fast Ramp", "test/fastramp", Kind::toggle, 0, 0, 0, 0, false, false,
     "DAC test: outputs a ramp at the 2x clock rate."},
    {"Slow Ramp", "test/slowramp", Kind::toggle, 0, 0, 0, 0, false, false,
     "DAC test: outputs a ramp at the 2x clock rate divided by 64,000; takes priority over fastramp."},
};

// DMAN Mode is a dropdown row, and the row itself has no room for the choices. They live in
// dropdown() under the same key, "datapath/dman_cntl", so renaming the key here without renaming
// it there makes that lookup return null.
constexpr Control kDataPath[] = {
    {"CLK656 On", "datapath/clk656_on", Kind::toggle, 0, 0, 0, 0, false, false,
     "ITU-R BT.656 output clock control: turns the D1CLKO output on or off."},
    {"FS Adjust", "datapath/fsadj", Kind::toggle, 0, 0, 0, 0, false, false,
     "Full-scale adjust select: 0 uses the resistor on FSADJ2, 1 uses the resistor on FSADJ1, setting DAC output full-scale range."},
    {"IFIR12 Bypass", "datapath/ifir12_bypass", Kind::toggle, 0, 0, 0, 0, false, false,
     "Bypasses the pre-CSC 4:2:2-to-4:4:4 interpolation filters. Off for 4:2:2 input, on for 4:4:4 input."},
    {"IFIR35 Bypass", "datapath/ifir35_bypass", Kind::toggle, 0, 0, 0, 0, false, false,
     "Bypasses the post-CSC 1x-to-2x interpolation filters. Set on when 1x DAC operation is desired."},
    {"Tristate656", "datapath/tristate656", Kind::toggle, 0, 0, 0, 0, false, false,
     "ITU-R BT.656 output bus: when set, the output bus goes to high-impedance (tri-state)."},
    {"DMAN Mode", "datapath/dman_cntl", Kind::dropdown, 0, 0, 0, 0, false, false,
     "Data manager control: selects input data format (0 30-bit 4:4:4, 1 16-bit RGB, 2 15-bit RGB, 3 20-bit YCbCr 4:2:2, 4 10-bit ITU 4:2:2)."},
};

// The leading "dac/" is part of these keys and is separate from the "dac/<n>" path of the card
// that holds the controls. The three values are 10 bits wide, so each field can hold 0 to 1023.
constexpr Control kDacControl[] = {
    {"DAC1", "dac/dac1", Kind::reg, 10, 0, 0, 0, false, false,
     "Direct 10-bit input value to the G/Y DAC (used when DAC I2C control is enabled)."},
    {"DAC2", "dac/dac2", Kind::reg, 10, 0, 0, 0, false, false,
     "Direct 10-bit input value to the B/Cb DAC (used when DAC I2C control is enabled)."},
    {"DAC3", "dac/dac3", Kind::reg, 10, 0, 0, 0, false, false,
     "Direct 10-bit input value to the R/Cr DAC (used when DAC I2C control is enabled)."},
    {"I2C Control", "dac/i2c_cntl", Kind::toggle, 0, 0, 0, 0, false, false,
     "DAC I2C control: when set, DAC inputs are fixed to the dac_cntl register values instead of normal video."},
};

// Row order matters here, because csmColumn() and cscRow() cut this table by position and not by
// key. Rows 0 to 3 are cr, 4 to 7 gy and 8 to 11 cb, each as Clip Lo, Clip Hi, Shift, Mult; rows
// 12 to 16 are the remaining CSC and CSM controls. A row inserted among the first twelve would
// shift the later channels into the wrong columns. Mult starts at 1.0 and not 0, since unity
// leaves the data unscaled: by the formula in its help text, 1.0 / 1.999 * 2047 gives code 1024.
// The two offsets are the bipolar rows, running from -128 to 128 around 0.
constexpr Control kColorSpace[] = {
    {"Clip Lo", "csm/clip_cr_lo", Kind::knob, 0, 0, 1, 0, false, false,
     "R/Cr low clip (0.0-1.0 → 8-bit 0x43): code below which the R/Cr channel is clipped. Auto-enables the clip when non-zero."},
    {"Clip Hi", "csm/clip_cr_hi", Kind::knob, 0, 0, 1, 0, false, false,
     "R/Cr high clip (0.0-1.0 → 8-bit 0x46): high-end clip on the R/Cr channel (level = 1023 - reg). Auto-enables when non-zero."},
    {"Shift", "csm/shift_cr", Kind::knob, 0, 0, 1, 0, false, false,
     "R/Cr downward shift (0.0-1.0 → 8-bit 0x49): codes the R/Cr data is shifted down. Auto-enables the shift when non-zero."},
    {"Mult", "csm/mult_cr", Kind::knob, 0, 0, 1.999, 1.0, false, false,
     "R/Cr scaling factor 0.0-1.999 (unity 1.0; 11-bit 0x4B/0x4E, code = scale/1.999·2047). Auto-enables the multiplier when ≠ 1.0."},
    {"Clip Lo", "csm/clip_gy_lo", Kind::knob, 0, 0, 1, 0, false, false,
     "G/Y low clip (0.0-1.0 → 8-bit 0x41): code below which the G/Y channel is clipped. Auto-enables the clip when non-zero."},
    {"Clip Hi", "csm/clip_gy_hi", Kind::knob, 0, 0, 1, 0, false, false,
     "G/Y high clip (0.0-1.0 → 8-bit 0x44): high-end clip on the G/Y channel (level = 1023 - reg). Auto-enables when non-zero."},
    {"Shift", "csm/shift_gy", Kind::knob, 0, 0, 1, 0, false, false,
     "G/Y downward shift (0.0-1.0 → 8-bit 0x47): codes the G/Y data is shifted down. Auto-enables the shift when non-zero."},
    {"Mult", "csm/mult_gy", Kind::knob, 0, 0, 1.999, 1.0, false, false,
     "G/Y scaling factor 0.0-1.999 (unity 1.0; 11-bit 0x4A/0x4C, code = scale/1.999·2047). Auto-enables the multiplier when ≠ 1.0."},
    {"Clip Lo", "csm/clip_cb_lo", Kind::knob, 0, 0, 1, 0, false, false,
     "B/Cb low clip (0.0-1.0 → 8-bit 0x42): code below which the B/Cb channel is clipped. Auto-enables the clip when non-zero."},
    {"Clip Hi", "csm/clip_cb_hi", Kind::knob, 0, 0, 1, 0, false, false,
     "B/Cb high clip (0.0-1.0 → 8-bit 0x45): high-end clip on the B/Cb channel (level = 1023 - reg). Auto-enables when non-zero."},
    {"Shift", "csm/shift_cb", Kind::knob, 0, 0, 1, 0, false, false,
     "B/Cb downward shift (0.0-1.0 → 8-bit 0x48): codes the B/Cb data is shifted down. Auto-enables the shift when non-zero."},
    {"Mult", "csm/mult_cb", Kind::knob, 0, 0, 1.999, 1.0, false, false,
     "B/Cb scaling factor 0.0-1.999 (unity 1.0; 11-bit 0x4B/0x4D, code = scale/1.999·2047). Auto-enables the multiplier when ≠ 1.0."},
    {"Y Off", "csc/yoff", Kind::knob, 0, -128, 128, 0, true, false,
     "CSC offset for the G/Y (DAC channel 1) output, 10-bit signed-magnitude (0x16-17); program 1/4 of the desired digital offset value."},
    {"CbCr Off", "csc/cboff", Kind::knob, 0, -128, 128, 0, true, false,
     "CSC offset for the B/Cb (DAC channel 2) output, 10-bit signed-magnitude (0x17-18); program 1/4 of the desired digital offset value."},
    {"CSC Bypass", "csc/csc_bypass", Kind::toggle, 0, 0, 0, 0, false, false,
     "Bypasses the color-space converter (0x19 bit 1): 0 = CSC active, 1 = CSC bypassed (default)."},
    {"CSC UOF", "csc/csc_uof", Kind::toggle, 0, 0, 0, 0, false, false,
     "CSC under/overflow control (0x19 bit 0): enables saturation logic to avoid over-/underflow on the CSC result."},
    {"CSM OF Ctrl", "csm/csm_of_control", Kind::toggle, 0, 0, 0, 0, false, false,
     "CSM overflow control (0x4A bit 3): enables overflow protection of the CSM multiplier."},
};

// Widths differ from row to row and have to follow the register: 8 bits hold up to 255, 9 up to
// 511, 11 up to 2047 and 13 up to 8191. The Mode row takes its choices from dropdown() under the
// key "dtg1/mode".
constexpr Control kDtg1[] = {
    {"Mode", "dtg1/mode", Kind::dropdown, 0, 0, 0, 0, false, false,
     "4-bit DTG mode select; picks the output format: 1080P/1080I/720P/generic HDTV, 480I/480P/625I/generic SDTV, or VESA master/slave."},
    {"DTG1 On", "dtg1/dtg1_on", Kind::toggle, 0, 0, 0, 0, false, false,
     "DTG on/off: 0 holds the DTG output at the Y blank value, 1 enables the timing generator."},
    {"Pass Thru", "dtg1/pass_thru", Kind::toggle, 0, 0, 0, 0, false, false,
     "DTG pass-through: 0 blocks video data during certain line types, 1 passes it through (see DTG Line Types)."},
    {"Field Flip", "dtg1/field_flip", Kind::toggle, 0, 0, 0, 0, false, false,
     "FID/F polarity select: chooses whether the DTG initializes to field 1 at the active VS edge on a 0 or a 1 from the FID signal / F bit."},
    {"Y Blank", "dtg1/y_blank", Kind::reg, 10, 0, 0, 0, false, false,
     "10-bit Y-channel blanking level amplitude (sets the amplitude of the blanking level for the Y channel)."},
    {"Y Sync Lo", "dtg1/y_sync_lo", Kind::reg, 10, 0, 0, 0, false, false,
     "10-bit Y-channel low sync level; sets the amplitude of the negative sync and equalization/serration/broad pulses for the Y channel."},
    {"Y Sync Hi", "dtg1/y_sync_hi", Kind::reg, 10, 0, 0, 0, false, false,
     "10-bit Y-channel high sync level; sets the amplitude of the positive sync for the Y channel."},
    {"CbCr Blank", "dtg1/cbcr_blank", Kind::reg, 10, 0, 0, 0, false, false,
     "10-bit Cb/Cr channel blanking level amplitude (sets the blanking level for the Cb and Cr channels)."},
    {"CbCr Sync Lo", "dtg1/cbcr_sync_lo", Kind::reg, 10, 0, 0, 0, false, false,
     "10-bit Cb/Cr low sync level; sets the amplitude of the negative sync and equalization/serration/broad pulses for Cb and Cr."},
    {"CbCr Sync Hi", "dtg1/cbcr_sync_hi", Kind::reg, 10, 0, 0, 0, false, false,
     "10-bit Cb/Cr high sync level; sets the amplitude of the positive sync for the Cb and Cr channels."},
    {"Spec A", "dtg1/spec_a", Kind::reg, 8, 0, 0, 0, false, false,
     "Negative HSync width: width of the negative excursion of tri-level (HDTV) or bi-level (SDTV) sync."},
    {"Spec B", "dtg1/spec_b", Kind::reg, 8, 0, 0, 0, false, false,
     "End of active video to 0H: distance from end of active video to start of negative sync (SDTV) or to the tri-level neg-to-pos transition (HDTV)."},
    {"Spec C", "dtg1/spec_c", Kind::reg, 8, 0, 0, 0, false, false,
     "Positive HSync width (HDTV) / equalization pulse width (SDTV): width of the tri-level positive excursion or of SDTV equalization pulses."},
    {"Spec D", "dtg1/spec_d", Kind::reg, 9, 0, 0, 0, false, false,
     "9-bit sync-to-active: distance from HSync leading edge to start of active video (SDTV) or from tri-level transition to start of broad pulse (HDTV)."},
    {"Spec D1", "dtg1/spec_d1", Kind::reg, 8, 0, 0, 0, false, false,
     "Center equalization pulse to active video: distance from the equalization pulse at center of line to active video (SDTV mode)."},
    {"Spec E", "dtg1/spec_e", Kind::reg, 9, 0, 0, 0, false, false,
     "9-bit sync-to-active (HDTV): distance from tri-level transition to start of active video; in VESA mode sets color-bar start vs. horizontal sync."},
    {"Spec H", "dtg1/spec_h", Kind::reg, 10, 0, 0, 0, false, false,
     "10-bit broad pulse duration: duration of the broad pulse (SDTV mode)."},
    {"Spec I", "dtg1/spec_i", Kind::reg, 12, 0, 0, 0, false, false,
     "12-bit full-line broad pulse: duration of the full-line broad pulse (SDTV mode)."},
    {"Spec K", "dtg1/spec_k", Kind::reg, 11, 0, 0, 0, false, false,
     "11-bit end-of-active to sync: distance from end of active video to sync leading edge (SDTV) or from end of broad pulse to tri-level transition (HDTV)."},
    {"Spec K1", "dtg1/spec_k1", Kind::reg, 8, 0, 0, 0, false, false,
     "End of active video in first half of line to center equalization pulse, for SDTV line type ACTIVE_NEQ."},
    {"Spec G", "dtg1/spec_g", Kind::reg, 12, 0, 0, 0, false, false,
     "12-bit half-line length: half the line length; used only in the calculation of SDTV line types."},
    {"Total Pixels", "dtg1/total_pixels", Kind::reg, 13, 0, 0, 0, false, false,
     "13-bit total number of pixels per line; used in all DTG modes (SDTV/HDTV/VESA)."},
    {"Line Cnt", "dtg1/line_cnt", Kind::reg, 11, 0, 0, 0, false, false,
     "11-bit DTG start line number: sets the starting line number for the DTG when Vsync input or V-bit is asserted."},
    {"Frame Size", "dtg1/frame_size", Kind::reg, 11, 0, 0, 0, false, false,
     "11-bit generic-mode frame size: number of lines per frame when in generic mode."},
    {"Field Size", "dtg1/field_size", Kind::reg, 11, 0, 0, 0, false, false,
     "11-bit generic-mode field size: number of lines in field 1 in generic mode (program higher than frame_size for progressive formats)."},
    {"CBar Size", "dtg1/cbar_size", Kind::reg, 8, 0, 0, 0, false, false,
     "Sets the width of each color bar in the color-bar test pattern; only available when the DTG is in VESA mode."},
};

// Pixel Cnt and Line Cnt set the read-only flag because they are counts the device measures, not
// settings. The label Line Cnt also occurs in the DTG1 table with another meaning; the keys
// "dtg2/ctrl/line_cnt" and "dtg1/line_cnt" keep the two apart, so look rows up by key and not by
// label. The breakpoint rows are not part of this table.
constexpr Control kDtg2[] = {
    {"IP Fmt", "dtg2/ctrl/ip_fmt", Kind::toggle, 0, 0, 0, 0, false, false,
     "Read-only indicator of current frame scan format: 0 = progressive, 1 = interlaced."},
    {"FID DE", "dtg2/ctrl/fid_de", Kind::toggle, 0, 0, 0, 0, false, false,
     "Interpretation of the FID pin: 0 = FieldID; 1 = data-enable input in VESA mode, or internal FID from HS/VS alignment in SDTV/HDTV."},
    {"RGB Mode", "dtg2/ctrl/rgb_mode", Kind::toggle, 0, 0, 0, 0, false, false,
     "Output color mode / DAC blanking offset: 0 = YPbPr (Y bottom, Pb/Pr mid-range), 1 = RGB (all channels blank at bottom range)."},
    {"Emb Timing", "dtg2/ctrl/emb_timing", Kind::toggle, 0, 0, 0, 0, false, false,
     "Video sync input source: 0 = dedicated HS, VS, FID inputs; 1 = timing embedded in video data via SAV/EAV codes."},
    {"VSOut Pol", "dtg2/ctrl/vsout_pol", Kind::toggle, 0, 0, 0, 0, false, false,
     "VS_OUT output polarity: 0 = positive, 1 = negative."},
    {"HSOut Pol", "dtg2/ctrl/hsout_pol", Kind::toggle, 0, 0, 0, 0, false, false,
     "HS_OUT output polarity: 0 = negative, 1 = positive."},
    {"FID Pol", "dtg2/ctrl/fid_pol", Kind::toggle, 0, 0, 0, 0, false, false,
     "FID polarity: 0 = negative, 1 = positive."},
    {"VS Pol", "dtg2/ctrl/vs_pol", Kind::toggle, 0, 0, 0, 0, false, false,
     "VS_IN input polarity: 0 = negative, 1 = positive."},
    {"HS Pol", "dtg2/ctrl/hs_pol", Kind::toggle, 0, 0, 0, 0, false, false,
     "HS_IN input polarity: 0 = negative, 1 = positive."},
    {"HLength", "dtg2/hlength", Kind::reg, 10, 0, 0, 0, false, false,
     "Duration of the HS_OUT output sync signal (10-bit, in pixels)."},
    {"HDly", "dtg2/hdly", Kind::reg, 13, 0, 0, 0, false, false,
     "Pixel value on which HS_OUT is asserted (13-bit HS_OUT delay); above the pixels-per-line count yields no HS_OUT."},
    {"VLength1", "dtg2/vlength1", Kind::reg, 10, 0, 0, 0, false, false,
     "Duration of VS_OUT during progressive modes or the field-1 vertical blank interval of interlaced modes (10-bit)."},
    {"VDly1", "dtg2/vdly1", Kind::reg, 11, 0, 0, 0, false, false,
     "Line number on which VS_OUT is asserted for progressive modes or field 1 of interlaced modes (11-bit); above lines-per-frame yields no VS_OUT."},
    {"VLength2", "dtg2/vlength2", Kind::reg, 10, 0, 0, 0, false, false,
     "Duration of VS_OUT during the field-2 vertical blank interval of interlaced modes (10-bit); set to 0 for progressive modes."},
    {"VDly2", "dtg2/vdly2", Kind::reg, 11, 0, 0, 0, false, false,
     "Line number on which VS_OUT is asserted for field 2 of interlaced modes (11-bit); set to all 1s for progressive modes."},
    {"HS In Dly", "dtg2/hs_in_dly", Kind::reg, 13, 0, 0, 0, false, false,
     "Pixels that DTG startup is horizontally delayed vs. HS input (dedicated timing) or EAV (embedded timing); 13-bit, may exceed a line."},
    {"VS In Dly", "dtg2/vs_in_dly", Kind::reg, 11, 0, 0, 0, false, false,
     "Lines that DTG startup is vertically delayed vs. VS input (dedicated timing) or the line-counter value (embedded timing); 11-bit, may exceed a frame."},
    {"Pixel Cnt", "dtg2/pixel_cnt", Kind::reg, 16, 0, 0, 0, false, true,
     "Read-only: number of 1x-clock rising edges counted between consecutive Hsync input pulses (16-bit)."},
    {"Line Cnt", "dtg2/ctrl/line_cnt", Kind::reg, 11, 0, 0, 0, false, true,
     "Read-only: number of Hsync input pulses between consecutive DTG start signals, i.e. over one frame (11-bit)."},
};
// The colour-space table holds the three channels' four knobs first, then
// the row under the wheels.
constexpr size_t kCsmKnobs = 4;
// Both constants must agree with the layout of kColorSpace: 4 knobs times 3 channels puts the
// first row of the lower group at index 12. Changing one without rearranging the table moves every
// cut that depends on it.
constexpr size_t kCsmChannels = 3;

// Panels listed here get their help texts registered by the loop in buildTips(), so a new entry
// needs no further change for that. The rows are views of the arrays above, which therefore must
// be defined first.
constexpr PanelTable kFirstRow[] = {
    {"System Control", kSystemControl},
    {"Test Control", kTestControl},
    {"Data Path", kDataPath},
    {"DAC Control", kDacControl},
};

// Breakpoint and line type controls have no Control row to carry their help, so the text stands on
// its own and buildTips() registers it under a shared key. An 11-bit line number reaches 2047 at
// most.
const char* const kBreakpointTip = "Breakpoint line number (11-bit): the DTG outputs this region's line type until the "
                                   "next breakpoint's line number is reached.";
// One text serves the line type of each breakpoint region. The 4-bit field has sixteen values, the
// same number as the names in lineTypeNames().
const char* const kLineTypeTip = "Selects the line format (4-bit, e.g. ACTIVE_VIDEO, FULL_NTSP, sync codes) that the "
                                 "DTG outputs for this breakpoint region until the next breakpoint.";

// Flattens the tables into one hash from key to help text. Keying by label would not work, since
// labels such as "Clip Lo" and "Mult" appear once per channel. Keys have to be unique across all
// tables: QHash::insert replaces an existing entry, so with a duplicate the text added last would
// win without any warning.
QHash<QString, QString> buildTips()
{
    QHash<QString, QString> tips;
    // Taking a span lets the same lambda accept both the rows of a PanelTable and the plain
    // arrays, whatever their length.
    auto add = [&tips](std::span<const Control> rows) {
        for (const Control& c : rows) {
            // A row without help text gets no entry at all, so tooltipFor() reports it as having
            // none instead of returning an empty string. Keys are plain ASCII and fit Latin-1,
            // while the texts contain characters such as the arrow and the not-equal sign and must
            // be decoded as UTF-8 to display correctly.
            if (c.tip)
                tips.insert(QString::fromLatin1(c.key), QString::fromUtf8(c.tip));
        }
    };
    for (const PanelTable& p : kFirstRow)
        add(p.rows);
    // These three tables are outside kFirstRow and have to be added by name. A further table that
    // belongs to neither group needs its own call here, or its controls will have no help.
    add(kColorSpace);
    add(kDtg1);
    add(kDtg2);
    // These two keys are stems without an index. A lookup for "dtg2/bp/5" arrives here because
    // tooltipFor() drops the trailing number, so one entry covers all breakpoint rows.
    tips.insert(QStringLiteral("dtg2/bp"), QString::fromUtf8(kBreakpointTip));
    tips.insert(QStringLiteral("dtg2/linetype"), QString::fromUtf8(kLineTypeTip));
    return tips;
}

} // namespace

// The span refers to a constant array with static lifetime, so it can be kept without copying. Its
// order is the order of kFirstRow.
std::span<const PanelTable> firstRowPanels()
{
    return kFirstRow;
}

// Returns the four knobs of one colour channel as a slice of kColorSpace. The channel name must be
// exactly "cr", "gy" or "cb"; the comparison is case-sensitive, so "CR" is not found.
std::span<const Control> csmColumn(const QString& channel)
{
    // This order has to mirror the order of the channel groups in kColorSpace, because the
    // position in this array becomes the offset into the table. Swapping two names here would show
    // one channel's knobs under the other's name. A fourth name would not compile until
    // kCsmChannels is raised.
    static const std::array<QString, kCsmChannels> order = {QStringLiteral("cr"), QStringLiteral("gy"),
                                                           QStringLiteral("cb")};
    for (size_t i = 0; i < order.size(); ++i) {
        // For "gy", i is 1, so the slice starts at row 4 and takes 4 rows: csm/clip_gy_lo,
        // clip_gy_hi, shift_gy and mult_gy. The last slice, for "cb", ends at row 11, just before
        // the part returned by cscRow().
        if (order[i] == channel)
            return std::span<const Control>(kColorSpace).subspan(i * kCsmKnobs, kCsmKnobs);
    }
    // An unknown channel gives an empty span and not an error, so a loop over the result simply
    // does nothing and a misspelt name shows up only as missing knobs.
    return {};
}

// Everything after the channel knobs, with no fixed count: the slice starts at row 4 * 3 = 12 and
// runs to the end of the table, which is now five rows, from csc/yoff to csm/csm_of_control. A
// control appended to kColorSpace therefore joins this row by itself.
std::span<const Control> cscRow()
{
    return std::span<const Control>(kColorSpace).subspan(kCsmKnobs * kCsmChannels);
}

// Gives the whole table, including the Mode row, whose choices the caller has to fetch separately
// through dropdown().
std::span<const Control> dtg1()
{
    return kDtg1;
}

// Covers the fixed DTG2 registers only. The line type names used with the breakpoints come from
// lineTypeNames().
std::span<const Control> dtg2()
{
    return kDtg2;
}

// Finds the choices that belong to a dropdown row by its key. The result points to a
// function-local static, built once on the first call and shared by all callers, so it must not be
// deleted and may be kept.
const Dropdown* dropdown(const QString& key)
{
    // The order of the names carries meaning: it follows the numbering in the help text of the
    // DMAN Mode row, where 0 is 30-bit 4:4:4, 3 is 20-bit 4:2:2 and 4 is 10-bit ITU. Sorting or
    // inserting names would break that match.
    static const Dropdown dman{"datapath/dman_cntl",
                               {QStringLiteral("30b YCbCr/RGB 4:4:4"), QStringLiteral("16b RGB 4:4:4"),
                                QStringLiteral("15b RGB 4:4:4"), QStringLiteral("20b YCbCr 4:2:2"),
                                QStringLiteral("10b YCbCr 4:2:2 (ITU)")},
                               0,
                               170};
    // Ten names are listed, fewer than the sixteen values a 4-bit mode field can express. Keep the
    // order when editing, since a name's index is its only link to a number here.
    static const Dropdown mode{"dtg1/mode",
                               {QStringLiteral("1080P (SMPTE 274M)"), QStringLiteral("1080I (SMPTE 274M)"),
                                QStringLiteral("720P (SMPTE 296M)"), QStringLiteral("Generic HDTV"),
                                QStringLiteral("480I (525 interlaced)"), QStringLiteral("480P (525 progressive)"),
                                QStringLiteral("VESA master"), QStringLiteral("VESA slave"),
                                QStringLiteral("576I (625 interlaced)"), QStringLiteral("Generic SDTV")},
                               6,
                               175};
    // The whole key must match. Unlike tooltipFor(), this lookup does not strip a trailing index,
    // so "dtg1/mode/1" would find nothing.
    if (key == QLatin1String(dman.key))
        return &dman;
    if (key == QLatin1String(mode.key))
        return &mode;
    // Null means that the key has no list of choices, which is the normal answer for toggles,
    // knobs and plain registers. Callers have to test for it before using the result. A new
    // Kind::dropdown row needs a matching entry above.
    return nullptr;
}

// Names of the DTG line types, sixteen in all, one for each value of the 4-bit field described in
// kLineTypeTip. The list is built on the first call and returned by reference, so repeated use for
// many breakpoint rows does not build it again.
const QStringList& lineTypeNames()
{
    // The position in the list is the only number a name has, from 0 for ACTIVE_VIDEO to 15 for
    // NEQ_BSP. Adding, removing or reordering names shifts the index of those that follow.
    static const QStringList names = {
        QStringLiteral("ACTIVE_VIDEO"), QStringLiteral("FULL_NTSP"),  QStringLiteral("FULL_BTSP"),
        QStringLiteral("NTSP_NTSP"),    QStringLiteral("BTSP_BTSP"),  QStringLiteral("NTSP_BTSP"),
        QStringLiteral("BTSP_NTSP"),    QStringLiteral("ACTIVE_NEQ"), QStringLiteral("NSP_ACTIVE"),
        QStringLiteral("FULL_NSP"),     QStringLiteral("FULL_BSP"),   QStringLiteral("FULL_NEQ"),
        QStringLiteral("NEQ_NEQ"),      QStringLiteral("BSP_BSP"),    QStringLiteral("BSP_NEQ"),
        QStringLiteral("NEQ_BSP"),
    };
    return names;
}

// Looks up the help text for a control key, after removing one trailing numeric segment so that
// indexed controls share a text. Returns nullopt when there is none, which lets the caller tell a
// missing text from an empty one.
std::optional<QString> tooltipFor(const QString& key)
{
    // Hash and pattern are static, so filling the tables and compiling the expression happen on
    // the first call only. The hash is not changed after that.
    static const QHash<QString, QString> tips = buildTips();
    // Matches only when the last segment consists entirely of digits. "dtg2/linetype/12" yields
    // "dtg2/linetype", while "dac/dac1" and "dtg2/vdly2" do not match, because their digits are
    // part of a name, and are looked up unchanged.
    static const QRegularExpression indexed(QStringLiteral("^(.*)/\\d+$"));
    QString lookup = key;
    // The shortened key replaces the original with no second try under the full one. A table key
    // that itself ended in a segment of digits could therefore never be found, so none may be
    // added. Only one segment is removed: "a/1/2" becomes "a/1".
    if (const QRegularExpressionMatch m = indexed.match(key); m.hasMatch())
        lookup = m.captured(1);
    const auto it = tips.constFind(lookup);
    if (it == tips.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace velto::dac
