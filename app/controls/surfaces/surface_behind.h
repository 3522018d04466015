#pragma once

#include "app/link/paints_nothing.h"

#include <QWidget>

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

} // namespace velto
