#pragma once

#include "app/color/color_wheel_arc.h"

namespace velto {

class OklchWheelImageCache;

// How the ring's value arc grows: from the top (value 0.5) either way, or
// from the start of the ring.
enum class WheelArcKind { bipolar, unipolar };

// The painter of a wheel-and-arc control over an OKLCH wheel: the arc's
// groove and its value, the hue and chroma disk at `lightness` from
// `cache`, the position's marker and the crosshair.
ColorWheelArcPainter oklchWheelPainter(OklchWheelImageCache& cache, double lightness, WheelArcKind arc,
                                       double arcValue, QPointF wheel);

} // namespace velto
