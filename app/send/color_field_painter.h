#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

namespace velto {

class ColorFieldModel;
struct ColorFieldPoint;

// The shown colour of a point: its hue at saturation 0.85 and value 1.
[[nodiscard]] QColor colorFieldPointColor(const ColorFieldPoint& point);
// A cell's fill: unity gain shows as a light grey.
[[nodiscard]] QColor colorFieldCellColor(int r, int g, int b);

// The cells, the grid, the frame's outline and the points, in frame
// coordinates (the painter already at the frame's top-left corner). Nothing
// without tables.
void paintColorFieldMesh(QPainter& painter, QSizeF frame, const ColorFieldModel& model);

} // namespace velto
