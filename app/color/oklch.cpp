/*
 * Converts between 8-bit sRGB, linear sRGB and OKLCH. Going out, hue and chroma become Oklab a and
 * b, then linear channels, which are encoded and clamped only at the byte step. Coming in, the
 * bytes are decoded, mixed into three cone-like sums, cube-rooted and turned back into polar form.
 */
#include "app/color/oklch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velto {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180;

double decode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

double encode(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

int to255(double linear)
{
    // A NaN channel (from a NaN input) has no byte; black is the safe one.
    const double e = encode(linear);
    if (std::isnan(e))
        return 0;
    // Clamping comes before scaling, so a channel of 1.2 gives 255 and not a larger number.
    return int(std::lround(std::clamp(e, 0.0, 1.0) * 255));
}

} // namespace

LinearRgb oklchToLinearRgb(double L, double C, double h)
{
    const double rad = h * kDegToRad;
    return oklabToLinearRgb(L, C * std::cos(rad), C * std::sin(rad));
}

Srgb255 oklchToSrgb255(double L, double C, double h)
{
    const LinearRgb rgb = oklchToLinearRgb(L, C, h);
    return {to255(rgb[0]), to255(rgb[1]), to255(rgb[2])};
}

Oklch srgbToOklch(int r, int g, int b)
{
    const double lr = decode(r / 255.0), lg = decode(g / 255.0), lb = decode(b / 255.0);
    const double l = 0.4122214708 * lr + 0.5363325363 * lg + 0.0514459929 * lb;
    const double m = 0.2119034982 * lr + 0.6806995451 * lg + 0.1073969566 * lb;
    const double s = 0.0883024619 * lr + 0.2817188376 * lg + 0.6299787005 * lb;
    // pow gives NaN for a negative base with a fractional exponent; channels from 0 to 255 keep
    // these sums at zero or above.
    const double l_ = std::pow(l, 1.0 / 3), m_ = std::pow(m, 1.0 / 3), s_ = std::pow(s, 1.0 / 3);
    const double L = 0.2104542553 * l_ + 0.7936177850 * m_ - 0.0040720468 * s_;
    const double a = 1.9779984951 * l_ - 2.4285922050 * m_ + 0.4505937099 * s_;
    const double bb = 0.0259040371 * l_ + 0.7827717662 * m_ - 0.8086757660 * s_;
    double h = std::atan2(bb, a) / kDegToRad;
    // atan2 covers −180 to 180, so −90 becomes 270.
    if (h < 0)
        h += 360;
    return {L, std::hypot(a, bb), h};
}

double maxChromaForLH(double L, double h)
{
    // The hue is the same for every step: its sine and cosine are taken once.
    const double rad = h * kDegToRad;
    return maxChromaAlong(L, std::cos(rad), std::sin(rad));
}

} // namespace velto
