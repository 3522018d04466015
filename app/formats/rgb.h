#pragma once

#include <array>

namespace velto::lut {

// One colour, each component nominally 0 to 1.
using Rgb = std::array<double, 3>;

} // namespace velto::lut
