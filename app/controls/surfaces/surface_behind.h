#pragma once

#include "app/link/paints_nothing.h"

#include <QWidget>

class QPainter;
class QRegion;

namespace velto {

class NeumorphicSurface;

// Whether `w` draws no pixel of its own: a plain QWidget or a class marked
// VELTO_PAINTS_NOTHING, without a background, a mask or an effect.
bool paintsNothing(const QWidget* w);

// The surface whose own pixels are all that lies behind `w`: the nearest
// surface above it, when every widget on the way paints nothing, none of
// them has a lower sibling over `w`, and `w` lies inside the surface's
// opaque part. Null otherwise.
NeumorphicSurface* surfaceBehind(const QWidget* w);

// A control on a surface may draw the surface behind itself for a repaint
// of its own, so that nothing below it paints. The mark is Qt's opaque
// paint flag, set for that one paint.
//
// Marks the next paint of `w` so, when a surface lies behind it; a repaint
// of the surface around it still paints the surface as before.
void paintAloneNext(QWidget* w);

// At the start of `w`'s paint, which clears the mark. `behind` is the
// surface to draw first; a marked paint without one any more must be done
// again, see-through.
struct AlonePaint {
    bool marked = false;
    NeumorphicSurface* behind = nullptr;
};
AlonePaint takeAlonePaint(QWidget* w);

// What `behind` paints under `region` of `w`, in `w`'s coordinates.
void paintSurfaceUnder(QPainter& painter, const QWidget* w, NeumorphicSurface& behind, const QRegion& region);

} // namespace velto
