/*
 * Paints a box as if lit from one side, with a gradient fill first and a stroked rim over it, and
 * works out which part of such a box is fully covered. The two functions share no state, but the
 * edge that boxInside() leaves out must be no narrower than the rim that paintLitSurface()
 * strokes.
 */
#include "app/controls/surfaces/surface_painter.h"

#include "app/controls/surfaces/lighting_settings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {

void paintLitSurface(QPainter& painter, const QRectF& box, qreal radius, const QColor& color, SurfaceKind kind,
                     const LightingSettings& lighting, std::optional<QRectF> globalRect, qreal strength)
{
    if (box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = std::clamp(radius, 0.0, std::min(box.width(), box.height()) / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lighting.createPhongSurfaceGradient(color, strength, globalRect).brushFor(box));
    painter.drawRoundedRect(box, r, r);

    const bool raised = kind == SurfaceKind::raised;
    const qreal width = raised ? 1.0 : 1.5;
    const qreal half = width / 2;
    // Moved in by half the pen width, so the stroke ends at the box's edge; rr shrinks likewise to
    // keep the corners concentric.
    const QRectF rim = box.adjusted(half, half, -half, -half);
    const QPointF l = lighting.lightDir2D();
    const QPointF c = box.center();
    // Starts on the side l points to. For a 100 by 40 box at the origin and l = (-0.6, -0.8) it
    // runs from (20, 4) to (80, 36).
    QLinearGradient g(QPointF(c.x() + l.x() * box.width() / 2, c.y() + l.y() * box.height() / 2),
                      QPointF(c.x() - l.x() * box.width() / 2, c.y() - l.y() * box.height() / 2));
    const QColor lit = raised ? QColor::fromRgbF(1, 1, 1, 0.085f) : QColor::fromRgbF(0, 0, 0, 0.12f);
    const QColor shaded = raised ? QColor::fromRgbF(0, 0, 0, 0.06f) : QColor::fromRgbF(1, 1, 1, 0.06f);
    g.setColorAt(0, lit);
    g.setColorAt(0.5, Qt::transparent);
    g.setColorAt(1, shaded);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(g), width));
    const qreal rr = std::max(0.0, r - half);
    painter.drawRoundedRect(rim, rr, rr);
    painter.restore();
}

QRegion boxInside(QSize size, qreal radius)
{
    if (!std::isfinite(radius))
        return {};
    constexpr int edge = 2; // the rim is at most 1.5 wide
    const qreal r = std::clamp(radius, 0.0, std::min(size.width(), size.height()) / 2.0);
    const int corner = std::max(edge, int(std::ceil(r)));
    // Two overlapping bars leave out the corner squares: 100 by 60 with radius 12 gives bars of 76
    // by 56 and 96 by 36. A fully round square gives an empty region.
    QRegion inside(QRect(corner, edge, size.width() - 2 * corner, size.height() - 2 * edge));
    inside |= QRect(edge, corner, size.width() - 2 * edge, size.height() - 2 * corner);
    return inside;
}

} // namespace velto
