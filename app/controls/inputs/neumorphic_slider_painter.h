#pragma once

#include "app/controls/common/bounded_cache.h"
#include "app/controls/inputs/slider_track.h"

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QRectF>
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

// The two halves of paintSlider: the slot with its graduations, which the
// value does not move, and the value fill with the thumb over it.
void paintSliderSlot(QPainter& painter, const QSizeF& size, const SliderPaintState& state);
void paintSliderValue(QPainter& painter, const QSizeF& size, const SliderPaintState& state);

// Everything paintSliderValue draws that depends on the value, thumb shadow
// included; a value change repaints this box at the old and the new value.
QRectF sliderValueRect(const QSizeF& size, const SliderPaintState& state);

// The slot and graduations kept as one picture in device pixels, so that a
// paint copies them instead of filling gradients again (large gradient fills
// are what Qt hands to its raster thread pool). Where the painter is not at
// whole device pixels the slot is drawn as before.
class SliderSlotPicture {
public:
    // `exposed` (the box's coordinates) is all that the paint shows.
    void draw(QPainter& painter, const QSizeF& size, const SliderPaintState& state, const QRegion& exposed);

private:
    struct Key {
        ExactReal width;
        ExactReal height;
        ExactReal scale;
        SliderAxis axis = SliderAxis::horizontal;
        ExactReal length;
        ExactReal trackThickness;
        int divisions = 0;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.width, k.height, k.scale, int(k.axis), k.length, k.trackThickness, k.divisions);
        }
    };
    BoundedCache<Key, QImage> m_picture{1};
};

} // namespace velto
