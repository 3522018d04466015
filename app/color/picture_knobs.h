#pragma once

#include "app/formats/rgb.h"

namespace velto::lut {

// The four "Global" knobs of a colour page, applied in software the way the
// device applies them.
struct PictureKnobs {
    double brightness = 0.5;  // 0 to 1
    double contrast = 0.5;    // 0 to 1
    double saturation = 0.5;  // 0 to 1
    double hue = 0.0;         // −180 to 180 degrees

    // The knob values at rest do not give exactly the identity (brightness
    // 0.5 is an offset of −0.5 × 8/4096, contrast 0.5 a gain of 127.5/128);
    // this says whether the knobs sit within 1e-4 of them.
    [[nodiscard]] bool isNeutral() const;

    // Each component clamped to [0, 1].
    [[nodiscard]] Rgb apply(double r, double g, double b) const;
};

} // namespace velto::lut
