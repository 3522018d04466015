#pragma once

// The three tonal grade zones of a colour page, applied in software the way
// the device applies them. The record is named as the device names a zone;
// it lives in its own namespace because the grade-wheel control of one zone
// bears the same name.
#include "app/color/picture_knobs.h"

namespace velto::lut {

// The seven grade values of one zone, in the order of their OSC keys
// "shift_x", "shift_y", "lift", "contrast", "saturation", "level", "blend".
struct GradeZone {
    double shiftX = 0;
    double shiftY = 0;
    double lift = 0;
    double contrast = 0.5;
    double saturation = 0.5;
    double level = 0;
    double blend = 0.1;

    // Exactly at rest: no shift, no lift, contrast and saturation 0.5.
    // Level and blend only place the zone.
    [[nodiscard]] bool isNeutral() const;
};

// Shadows, midtones, highlights.
using GradeZones = std::array<GradeZone, 3>;

// The zones of a page that has no grade wheels: all at rest, levels 0.25,
// 0.75 and 1.0, blend 0.1.
[[nodiscard]] GradeZones defaultGradeZones();

[[nodiscard]] bool isNeutral(const GradeZones& zones);

// Each component clamped to [0, 1].
[[nodiscard]] Rgb gradeEval(const GradeZones& zones, double r, double g, double b);

} // namespace velto::lut
