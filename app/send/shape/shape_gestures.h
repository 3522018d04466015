#pragma once

// What the pointer means on the shape canvas, as plain functions of its
// state: the handle under a point, the text region or sprite box a drag or
// tap takes, and where a dragged box goes. Points are frame pixels.
#include "app/send/shape/shape_canvas_state.h"

#include <QPointF>
#include <QString>

#include <optional>

namespace velto {

// Boxes take the pointer this far outside their edges.
inline constexpr double kBoxGrip = 6;

// The hit radius for a frame `frameWidth` wide: 14 px, or 3 % of the width.
[[nodiscard]] double hitRadius(double frameWidth);
// The room the frame keeps from the edges of a canvas `canvasWidth` wide:
// a hit radius, so that handles on the frame's edges are drawn whole and
// all of their hit area lies on the canvas.
[[nodiscard]] double handleMargin(double canvasWidth);
// The handle at p, or "" for none; the rotation handle first, then mesh
// points (warp tool), the lens, the crop edges and the corners.
[[nodiscard]] QString hitHandle(const ShapeCanvasState& state, QPointF p);

// The text region index (0 to 3) whose grown box holds p, the highest first.
[[nodiscard]] std::optional<int> textAt(const ShapeCanvasState& state, QPointF p);
// The region of the first sprite box, in the order shown, whose grown box holds p.
[[nodiscard]] std::optional<int> spriteAt(const ShapeCanvasState& state, QPointF p);

// A dragged text region's position in raster pixels, up to 3840 × 2160.
[[nodiscard]] QPointF textDragPosition(const ShapeCanvasState& state, QPointF p);
// A dragged sprite's position in raster pixels, up to 1920 × 1080.
[[nodiscard]] QPointF spriteDragPosition(const ShapeCanvasState& state, QPointF p);

// The number after a handle's prefix ("t2" with "t" → 2), or none.
[[nodiscard]] std::optional<int> handleNumber(const QString& handle, const QString& prefix);

} // namespace velto
