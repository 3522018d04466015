#include "app/color/picture_knobs.h"

#include "app/formats/unit_clamp.h"

#include <cmath>
#include <numbers>

namespace velto::lut {
namespace {

constexpr double kNeutralTolerance = 1e-4;
constexpr double kKr = 0.2126, kKg = 0.7152, kKb = 0.0722;
constexpr double kCrScale = 1.5748, kCbScale = 1.8556;

} // namespace

bool PictureKnobs::isNeutral() const
{
    return std::fabs(brightness - 0.5) < kNeutralTolerance && std::fabs(contrast - 0.5) < kNeutralTolerance
        && std::fabs(saturation - 0.5) < kNeutralTolerance && std::fabs(hue) < kNeutralTolerance;
}

Rgb PictureKnobs::apply(double r, double g, double b) const
{
    // The device works on 8-bit register values: the hue is mapped to
    // 0..255 around 128, brightness and contrast likewise.
    const double theta = ((hue + 180) / 360 * 255 - 128) * std::numbers::pi / 384;
    const double y = kKr * r + kKg * g + kKb * b;
    const double yOut = (y + (brightness * 255 - 128) * 8 / 4096) * (contrast * 255 / 128);
    const double k = saturation * 255 / 128;
    const double cr = (r - y) / kCrScale;
    const double cb = (b - y) / kCbScale;
    const double c = std::cos(theta), s = std::sin(theta);
    const double rOut = (cr * c - cb * s) * k * kCrScale + yOut;
    const double bOut = (cb * c + cr * s) * k * kCbScale + yOut;
    // Green from the unclamped red and blue, so that the luma holds.
    const double gOut = (yOut - kKr * rOut - kKb * bOut) / kKg;
    return {clampUnit(rOut), clampUnit(gOut), clampUnit(bOut)};
}

} // namespace velto::lut
