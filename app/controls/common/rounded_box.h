#pragma once

#include <QPainterPath>
#include <QRectF>

namespace velto {

// A rectangle with its own radius at each corner (0 leaves it square),
// closed, from the end of the top-left corner clockwise.
QPainterPath roundedBox(const QRectF& r, double tl, double tr, double br, double bl);

// The same outline added to `path` from its current point on the top edge,
// clockwise round to the end of the top-left corner, left open: for an
// outline with a gap in its top edge.
void traceRoundedBox(QPainterPath& path, const QRectF& r, double tl, double tr, double br, double bl);

} // namespace velto
