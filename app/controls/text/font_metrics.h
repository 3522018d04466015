#pragma once

#include "app/controls/text/text_style.h"

#include <array>

namespace velto {

// Optical left side bearings of the "DINPro" faces: for each printable
// ASCII character (space to tilde), the distance from the origin to the
// glyph's ink as a fraction of the font size.
class FontMetrics {
public:
    using Table = std::array<qreal, 95>;
    static const Table& regularBearings();
    static const Table& boldBearings();

    // The bearing of the first character in logical pixels; 0 for an empty
    // text, another family, or a character outside the table.
    static qreal leftBearing(const QString& text, const TextStyle& style);
};

} // namespace velto
