#pragma once

#include "app/color/wheel_image_entry.h"

#include <QImage>

namespace velto {

// The OKLCH hue and chroma disk at one lightness: hue by angle (0 degrees
// to the right, counter-clockwise on screen), chroma by distance as a share
// of the largest in-gamut chroma there, so the rim is the most saturated
// colour available. One image entry per user (the picker, the grade
// wheels); a new side, or a lightness 0.01 or more away, replaces it.
class OklchWheelImageCache : public WheelImageEntry {
public:
    static OklchWheelImageCache& picker();
    static OklchWheelImageCache& gradeWheel();

    // A side x side image, transparent outside the disk, with a one-pixel
    // soft rim. Sides below 4 or past 8192 give a null image.
    [[nodiscard]] static QImage generate(int side, double lightness);

private:
    OklchWheelImageCache() : WheelImageEntry(&generate) {}
};

} // namespace velto
