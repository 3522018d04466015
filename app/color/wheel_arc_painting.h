#pragma once

#include <QPointF>

#include <numbers>

class QImage;
class QPainter;

namespace velto {

// Drawing parts of the wheel-and-arc controls. Angles are screen angles in
// radians (0 to the right, clockwise); the arc spans 270 degrees from the
// lower left through the top to the lower right.
namespace wheel_arc {
constexpr double kStart = 3 * std::numbers::pi / 4;
constexpr double kSweep = 3 * std::numbers::pi / 2;
constexpr double kTop = 3 * std::numbers::pi / 2;
constexpr double kEnd = kStart + kSweep;
} // namespace wheel_arc

// The empty groove of the arc.
void paintArcSlot(QPainter& painter, QPointF centre, double outerRadius, double slotRadius, double innerRadius);
// A value arc growing from the top (value 0.5) towards the value.
void paintBipolarArc(QPainter& painter, QPointF centre, double arcRadius, double outerRadius, double value);
// A value arc growing from the start (value 0).
void paintUnipolarArc(QPainter& painter, QPointF centre, double arcRadius, double outerRadius, double value);
// `image` scaled into the disk of `radius`.
void paintWheelImage(QPainter& painter, QPointF centre, const QImage& image, double radius);
// The marker of a wheel position given in units of the radius, y down.
void paintWheelIndicator(QPainter& painter, QPointF centre, QPointF position, double radius);
// A faint cross through the centre.
void paintCrosshair(QPainter& painter, QPointF centre, double radius);

} // namespace velto
