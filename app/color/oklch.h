#pragma once

#include <array>

namespace velto {

// OKLCH: lightness 0 to 1, chroma from 0 up, hue in degrees 0 to 360.
struct Oklch {
    double L = 0;
    double C = 0;
    double h = 0;
};

using LinearRgb = std::array<double, 3>;
using Srgb255 = std::array<int, 3>;

// Linear sRGB, not clamped: out-of-gamut colours give channels outside 0..1.
[[nodiscard]] LinearRgb oklchToLinearRgb(double L, double C, double h);
// Encoded with the sRGB transfer function, clamped, to 0..255 (half away from zero).
[[nodiscard]] Srgb255 oklchToSrgb255(double L, double C, double h);
[[nodiscard]] Oklch srgbToOklch(int r, int g, int b);

// The largest chroma at (L, h) whose linear channels all stay within
// [-0.001, 1.001]: twenty halvings of [0, 0.5], so never above 0.5.
[[nodiscard]] double maxChromaForLH(double L, double h);

} // namespace velto
