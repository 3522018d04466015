#pragma once

#include "app/controls/inputs/slider_track.h"

#include <QColor>
#include <QSizeF>

class QPainter;

namespace velto {

// What the slider's drawing depends on; a repaint is due only when this
// changes.
struct SliderPaintState {
    double normalized = 0.0;  // n in [0, 1]
    bool dragging = false;
    SliderAxis axis = SliderAxis::horizontal;
    double length = 200.0;    // L
    double trackThickness = 14.0;
    double thumbLength = 36.0;
    int divisions = 10;

    bool operator==(const SliderPaintState&) const = default;
};

// The fill's colour: amber while a pointer holds the slider, light grey
// otherwise.
QColor sliderFillColor(bool dragging);

// Draws slot, graduations, value fill and thumb into a box of `size`.
void paintSlider(QPainter& painter, const QSizeF& size, const SliderPaintState& state);

} // namespace velto
