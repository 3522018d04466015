#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace velto {

class LightingSettings;

// How a lit surface looks: raised (cards, containers, buttons) or sunken
// (insets, panels). They differ in the rim: a raised rim is light on the lit
// side, a sunken one dark.
enum class SurfaceKind { Raised, Sunken };

// Strength of the surface gradient of cards, containers and insets.
inline constexpr qreal kSurfaceStrength = 0.035;

// Fills the rounded box with the lit gradient and strokes its rim. The
// shadows are drawn separately, behind the box (SurfaceShadow).
void paintLitSurface(QPainter& painter, const QRectF& box, qreal radius, const QColor& color, SurfaceKind kind,
                     const LightingSettings& lighting, std::optional<QRectF> globalRect,
                     qreal strength = kSurfaceStrength);

} // namespace velto
