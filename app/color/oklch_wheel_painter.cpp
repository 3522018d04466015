/*
 * Builds a paint function that draws from the ring inwards, then lays the marker and crosshair
 * over the disk.
 */
#include "app/color/oklch_wheel_painter.h"

#include "app/color/oklch_wheel_image.h"
#include "app/color/wheel_arc_painting.h"

#include <QPainter>

#include <cmath>

namespace velto {

ColorWheelArcPainter oklchWheelPainter(OklchWheelImageCache& cache, double lightness, WheelArcKind arc,
                                       double arcValue, QPointF wheel)
{
    // The values are copied into the painter but the cache is held by reference, so it must
    // outlive every copy of the painter.
    return [=, &cache](QPainter& p, const QSizeF& area) {
        const double outer = area.width() / 2;
        const QPointF centre(area.width() / 2, area.height() / 2);
        p.setRenderHint(QPainter::Antialiasing);
        paintArcSlot(p, centre, outer, outer - 4.5, outer - 9);
        if (arc == WheelArcKind::bipolar)
            paintBipolarArc(p, centre, outer - 4.5, outer, arcValue);
        else
            paintUnipolarArc(p, centre, outer - 4.5, outer, arcValue);
        const double r = outer - ColorWheelArcState::kWheelInset;
        // Too small an area leaves no room for the disk; only the ring is drawn. The negated test
        // also stops a NaN radius.
        if (!(r > 0))
            return;
        const QImage& image = cache.image(int(std::lround(2 * r)), lightness);
        if (!image.isNull())
            paintWheelImage(p, centre, image, r);
        paintWheelIndicator(p, centre, wheel, r);
        paintCrosshair(p, centre, r);
    };
}

} // namespace velto
