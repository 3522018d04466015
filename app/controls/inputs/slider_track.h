#pragma once

#include <QString>

namespace velto {

enum class SliderAxis { horizontal, vertical };

// "SliderAxis.horizontal" or "SliderAxis.vertical".
QString sliderAxisName(SliderAxis axis);

// The slider's arithmetic over a slot of length L with a thumb of length
// thumb: where the thumb sits for a value, what a press or a drag makes of
// the value. Plain values so that a test needs no window.
struct SliderTrack {
    double min = 0.0;
    double max = 1.0;
    SliderAxis axis = SliderAxis::horizontal;
    double length = 200.0;
    double thumbLength = 36.0;

    // The distance the thumb's centre can move.
    double travel() const { return length - thumbLength; }
    // A press or drag can only be turned into a value over some travel.
    bool hasTravel() const { return travel() > 0; }

    // The value within [min, max]; a value that is not a number counts as min.
    double clamp(double value) const;
    // (value - min) / (max - min) in [0, 1]; 0 for an empty range.
    double normalized(double value) const;
    // Distance of the thumb's centre from the slot's left end (horizontal)
    // or top (vertical).
    double thumbCentre(double value) const;
    // The value a press at `along` (x, or y from the top) jumps to; only
    // meaningful with travel.
    double valueAtPress(double along) const;
    // `value` moved by a pointer travel of `delta` along the axis (dx, or dy
    // downwards); unchanged without travel.
    double valueAfterDrag(double value, double delta) const;
};

} // namespace velto
