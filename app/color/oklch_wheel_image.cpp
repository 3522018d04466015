#include "app/color/oklch_wheel_image.h"

#include "app/color/disk_raster.h"
#include "app/color/oklch.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velto {
namespace {

constexpr int kMinSide = 4;
constexpr int kMaxSide = 8192;

// The sRGB byte of a linear channel without a power per pixel: byte k
// covers the linear values whose encoding times 255 rounds to k, so the
// byte is the number of those bounds at or below the value.
class SrgbEncoder {
public:
    SrgbEncoder()
    {
        for (int k = 0; k < 255; ++k) {
            const double e = (k + 0.5) / 255;
            m_bounds[size_t(k)] = e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
        }
    }

    // NaN and values below 0 give 0, values above 1 give 255.
    int operator()(double linear) const
    {
        if (std::isnan(linear))
            return 0;
        return int(std::upper_bound(m_bounds.begin(), m_bounds.end(), linear) - m_bounds.begin());
    }

private:
    std::array<double, 255> m_bounds{};
};

} // namespace

OklchWheelImageCache& OklchWheelImageCache::picker()
{
    static OklchWheelImageCache cache;
    return cache;
}

OklchWheelImageCache& OklchWheelImageCache::gradeWheel()
{
    static OklchWheelImageCache cache;
    return cache;
}

QImage OklchWheelImageCache::generate(int side, double lightness)
{
    if (side < kMinSide || side > kMaxSide)
        return {};
    // One pixel inside the opponent wheel's radius, so the rim ring that is
    // pushed just past the gamut edge stays thin.
    const double e = side / 2.0 - 1;
    static const SrgbEncoder encode;
    return rasterDisk(side, e, [e, lightness](double dx, double dy, double d) {
        // The hue's direction straight from the offset: screen y grows
        // downwards, so hue runs counter-clockwise on screen.
        const double cosH = d > 0 ? dx / d : 1.0;
        const double sinH = d > 0 ? -dy / d : 0.0;
        const double chroma = d / e * maxChromaAlong(lightness, cosH, sinH);
        const LinearRgb rgb = oklabToLinearRgb(lightness, chroma * cosH, chroma * sinH);
        return std::array<int, 3>{encode(rgb[0]), encode(rgb[1]), encode(rgb[2])};
    });
}

} // namespace velto
