/*
 * Finds how far a text's first glyph is inset by looking its character code up in one of two
 * constant tables and scaling the fraction by the font size. The tables are built on first use and
 * handed out by reference. They carry no character labels, so the position of a value is all that
 * ties it to its glyph.
 */
#include "app/controls/text/font_metrics.h"

#include "app/controls/layout/grid_tokens.h"

namespace velto {

// Rows run from the space (0x20) to the tilde (0x7E). The stems, bowls and
// figures that alignment depends on are fixed; the rest were measured from
// the bundled faces (glyph xMin / units per em).
const FontMetrics::Table& FontMetrics::regularBearings()
{
    // Eight values a row, so the fifth row starts at 0x40. A value left out would shift all those
    // after it and leave a zero at the end. The negative entry belongs to j, whose ink starts left
    // of the origin.
    static const Table table{
    0, 0.13, 0.067, 0.058, 0.054, 0.051, 0.05, 0.051,
    0.065, 0.019, 0.014, 0.038, 0.014, 0.019, 0.07, 0,
    0.066, 0.125, 0.046, 0.046, 0.026, 0.075, 0.065, 0.038,
    0.055, 0.049, 0.065, 0.02, 0.035, 0.074, 0.066, 0.037,
    0.048, 0.012, 0.103, 0.076, 0.103, 0.103, 0.103, 0.076,
    0.103, 0.103, 0.026, 0.103, 0.103, 0.103, 0.103, 0.076,
    0.103, 0.076, 0.103, 0.04, 0.024, 0.068, 0.008, 0.03,
    0.028, 0.008, 0.042, 0.072, 0, 0.005, 0.031, 0,
    0.028, 0.053, 0.068, 0.045, 0.046, 0.045, 0.03, 0.047,
    0.069, 0.069, -0.015, 0.069, 0.076, 0.068, 0.069, 0.045,
    0.068, 0.046, 0.069, 0.046, 0.004, 0.067, 0.016, 0.021,
    0.021, 0.011, 0.043, 0.031, 0.127, 0.01, 0.064,
    };
    return table;
}

const FontMetrics::Table& FontMetrics::boldBearings()
{
    static const Table table{
    0, 0.112, 0.031, 0.031, 0.045, 0.046, 0.035, 0.031,
    0.061, 0.019, 0.013, 0.028, 0.014, 0.019, 0.062, 0,
    0.055, 0.103, 0.035, 0.046, 0.026, 0.052, 0.049, 0.03,
    0.046, 0.042, 0.061, 0.02, 0.027, 0.067, 0.059, 0.022,
    0.033, 0.005, 0.083, 0.059, 0.083, 0.083, 0.083, 0.059,
    0.083, 0.083, 0.02, 0.083, 0.083, 0.083, 0.083, 0.059,
    0.083, 0.059, 0.083, 0.034, 0.024, 0.057, 0.003, 0.017,
    0.011, 0.003, 0.036, 0.059, 0, 0.005, 0.022, 0,
    0.025, 0.034, 0.054, 0.032, 0.032, 0.036, 0.014, 0.034,
    0.051, 0.053, -0.023, 0.055, 0.062, 0.054, 0.052, 0.032,
    0.054, 0.032, 0.054, 0.027, 0.004, 0.051, 0.006, 0.014,
    0.011, 0.002, 0.036, 0.023, 0.11, 0.01, 0.052,
    };
    return table;
}

qreal FontMetrics::leftBearing(const QString& text, const TextStyle& style)
{
    if (text.isEmpty() || style.family != GridTokens::kFamily)
        return 0;
    const char16_t c = text.front().unicode();
    if (c < 0x20 || c > 0x7E)
        return 0;
    // Weights below 700, medium included, share the regular table.
    const Table& table = style.fontWeight() < 700 ? regularBearings() : boldBearings();
    // H is 0x48, so index 40: 0.103 in the regular table, or 2.06 at font size 20.
    return table[c - 0x20] * style.fontSize();
}

} // namespace velto
