#include "app/color/oklch_wheel_image.h"

#include "app/color/oklch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velto {
namespace {

constexpr int kMinSide = 4;
constexpr int kMaxSide = 8192;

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

const QImage& OklchWheelImageCache::image(int side, double lightness)
{
    if (m_image.isNull() || m_side != side || !(std::fabs(m_lightness - lightness) < 0.01)) {
        m_image = generate(side, lightness);
        m_side = side;
        m_lightness = lightness;
    }
    return m_image;
}

void OklchWheelImageCache::clear()
{
    m_image = QImage();
    m_side = 0;
    m_lightness = 0;
}

QImage OklchWheelImageCache::generate(int side, double lightness)
{
    if (side < kMinSide || side > kMaxSide)
        return {};
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const double half = side / 2.0;
    // One pixel inside the opponent wheel's radius, so the rim ring that is
    // pushed just past the gamut edge stays thin.
    const double e = half - 1;
    for (int i = 0; i < side; ++i) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(i));
        const double dy = i - half + 0.5;
        for (int j = 0; j < side; ++j) {
            const double dx = j - half + 0.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > e + 1)
                continue;
            double h = std::atan2(-dy, dx) * 180 / std::numbers::pi;
            if (h < 0)
                h += 360;
            const Srgb255 c = oklchToSrgb255(lightness, d / e * maxChromaForLH(lightness, h), h);
            const int alpha = int(std::lround(std::clamp(e + 1 - d, 0.0, 1.0) * 255));
            line[j] = qPremultiply(qRgba(c[0], c[1], c[2], alpha));
        }
    }
    return img;
}

} // namespace velto
