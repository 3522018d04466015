#pragma once

#include <QImage>
#include <QRgb>

#include <algorithm>
#include <array>
#include <cmath>

namespace velto {

// A side x side picture of a disk of `radius` around the centre, with a
// one-pixel soft rim and transparent outside. `colourAt(dx, dy, d)` gives
// the 8-bit red, green and blue of the pixel at offset (dx, dy) from the
// centre, d away from it; a template, as it runs once per pixel.
template <class ColourAt>
QImage rasterDisk(int side, double radius, ColourAt colourAt)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const double half = side / 2.0;
    for (int i = 0; i < side; ++i) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(i));
        const double dy = i - half + 0.5;
        for (int j = 0; j < side; ++j) {
            const double dx = j - half + 0.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > radius + 1)
                continue;
            const std::array<int, 3> c = colourAt(dx, dy, d);
            const int alpha = int(std::lround(std::clamp(radius + 1 - d, 0.0, 1.0) * 255));
            line[j] = qPremultiply(qRgba(c[0], c[1], c[2], alpha));
        }
    }
    return img;
}

} // namespace velto
