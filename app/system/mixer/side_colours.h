#pragma once

// The colours of the mixer's two sides, on the A/B toggles and on the
// crossfader's ends.
#include <QRgb>

namespace velto::mixer {

inline constexpr QRgb kSideA = 0xFF5B8DEF;
inline constexpr QRgb kSideB = 0xFFEF7B5B;

} // namespace velto::mixer
