#pragma once

#include <cmath>

namespace velto::lut {

// Clamps to [0, 1] with one rule for every colour step: NaN becomes 1 and
// −0 becomes 0, so nothing that leaves a step is NaN or a negative zero.
[[nodiscard]] inline double clampUnit(double v)
{
    if (std::isnan(v))
        return 1.0;
    if (v <= 0)
        return 0.0;
    return v < 1 ? v : 1.0;
}

} // namespace velto::lut
