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

// Oklab to linear sRGB; inline, since the wheel image runs it twenty times a pixel.
[[nodiscard]] inline LinearRgb oklabToLinearRgb(double L, double a, double b)
{
    const double l_ = L + 0.3963377774 * a + 0.2158037573 * b;
    const double m_ = L - 0.1055613458 * a - 0.0638541728 * b;
    const double s_ = L - 0.0894841775 * a - 1.2914855480 * b;
    const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

// The largest chroma at (L, h) whose linear channels all stay within
// [-0.001, 1.001]: twenty halvings of [0, 0.5], so never above 0.5.
[[nodiscard]] double maxChromaForLH(double L, double h);
// The same search along the hue direction (cos h, sin h).
[[nodiscard]] inline double maxChromaAlong(double L, double cosH, double sinH)
{
    double lo = 0, hi = 0.5;
    for (int i = 0; i < 20; ++i) {
        const double mid = (lo + hi) / 2;
        const LinearRgb c = oklabToLinearRgb(L, mid * cosH, mid * sinH);
        const bool inside = c[0] >= -0.001 && c[0] <= 1.001 && c[1] >= -0.001 && c[1] <= 1.001
                         && c[2] >= -0.001 && c[2] <= 1.001;
        (inside ? lo : hi) = mid;
    }
    return lo;
}

} // namespace velto
