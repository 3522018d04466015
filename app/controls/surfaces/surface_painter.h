#pragma once

#include <QColor>
#include <QRectF>
#include <QRegion>

#include <optional>

class QPainter;

namespace velto {

class LightingSettings;

// How a lit surface looks: raised (cards, containers, buttons) or sunken
// (insets, panels). They differ in the rim: a raised rim is light on the lit
// side, a sunken one dark.
enum class SurfaceKind { raised, sunken };

// Strength of the surface gradient of cards, containers and insets.
inline constexpr qreal kSurfaceStrength = 0.035;

// Fills the rounded box with the lit gradient and strokes its rim. The
// shadows are drawn separately, behind the box (SurfaceShadow).
void paintLitSurface(QPainter& painter, const QRectF& box, qreal radius, const QColor& color, SurfaceKind kind,
                     const LightingSettings& lighting, std::optional<QRectF> globalRect,
                     qreal strength = kSurfaceStrength);

// Where a box of `size` and `radius` (clamped to half its shorter side) is
// filled at full coverage and its rim does not reach. Near the edge the
// antialiased outline blends with what lies below.
QRegion boxInside(QSize size, qreal radius);

} // namespace velto
