#pragma once

// One colour page evaluated in software: the picture knobs, the channel
// curves and the grade zones composed into a 3D table, in the order the
// device applies them.
#include "app/formats/cube_lut.h"
#include "app/color/grade_eval.h"
#include "app/color/lut_1d.h"
#include "app/color/picture_knobs.h"

#include <array>
#include <vector>

namespace velto::lut {

inline constexpr int kExportCubeSize = 33;

// A page's values as read from the device, before any curve is built.
struct ColorPageValues {
    PictureKnobs knobs;
    // The point lists under "lut/R", "lut/G" and "lut/B": x0, y0, x1, y1, …
    // An empty list is the identity curve.
    std::vector<double> red;
    std::vector<double> green;
    std::vector<double> blue;
    // Shadows, midtones, highlights; a page without grade wheels keeps these.
    GradeZones zones = defaultGradeZones();
};

// The cube of `size` points per axis (2 to 256; 33 for export), red fastest.
// Knobs within 1e-4 of rest and zones exactly at rest are skipped, so a page
// at rest with identity curves gives exactly the identity. Each curve maps
// the channel of its own colour.
[[nodiscard]] CubeLut composeColorCube(const GradeZones& zones, const PictureKnobs& knobs, const Lut1D& blue,
                                       const Lut1D& green, const Lut1D& red, const QString& title,
                                       int size = kExportCubeSize);

[[nodiscard]] CubeLut composeColorCube(const ColorPageValues& page, const QString& title,
                                       int size = kExportCubeSize);

} // namespace velto::lut
