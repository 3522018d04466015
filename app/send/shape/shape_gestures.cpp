/*
 * Finds what lies under the pointer and turns an overlay drag into a new position. The hit tests
 * use the geometry and rectangles of the shape canvas state, so they match the frame size last
 * written there. Drag positions are the stored start values plus the pointer's travel, so both
 * must be set before a drag is followed.
 */
#include "app/send/shape/shape_gestures.h"

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

bool near(QPointF a, QPointF b, double r)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < r;
}

// left − grip ≤ x < right + grip, and the same down.
bool grownHolds(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() - kBoxGrip && p.x() < r.right() + kBoxGrip && p.y() >= r.top() - kBoxGrip &&
           p.y() < r.bottom() + kBoxGrip;
}

// The drag's travel in raster pixels of the whole frame.
QPointF rasterTravel(const ShapeCanvasState& s, QPointF p)
{
    const double fw = s.frameSize.width();
    const double fh = s.frameSize.height();
    if (!(fw > 0 && fh > 0))
        return {};
    return {(p.x() - s.dragStartPointer.x()) / fw * kRasterWidth, (p.y() - s.dragStartPointer.y()) / fh * kRasterHeight};
}

} // namespace

double hitRadius(double frameWidth)
{
    // The floor of 14 rules on frames narrower than about 467 pixels; a frame 960 wide gives 28.8.
    return std::max(14.0, 0.03 * frameWidth);
}

double handleMargin(double canvasWidth)
{
    // The frame is narrower than the canvas, so its hit radius is no larger.
    return hitRadius(std::isfinite(canvasWidth) ? std::max(0.0, canvasWidth) : 0.0);
}

QString hitHandle(const ShapeCanvasState& s, QPointF p)
{
    const double r = hitRadius(s.frameSize.width());
    const ShapeGeo geo = s.geo();
    if (s.full()) {
        // The order of these tests settles overlaps: the first handle within reach wins, not the
        // nearest. Mesh points therefore come before the lens, edges and corners while the warp
        // tool is on.
        if (near(p, geo.rotHandle, r))
            return QStringLiteral("rot");
        if (s.tool == QLatin1String("warp") && s.meshSize > 1) {
            for (int k = 0; k < geo.mesh.size(); ++k) {
                if (near(p, geo.mesh[k], r))
                    return QStringLiteral("w%1").arg(k);
            }
        }
        if (near(p, geo.lensCenter, r))
            return QStringLiteral("lens");
    }
    for (int i = 0; i < 4; ++i) {
        if (near(p, geo.edgeMids[i], r))
            return QStringLiteral("e%1").arg(i);
    }
    for (int i = 0; i < 4; ++i) {
        if (near(p, geo.quad[i], r))
            return QStringLiteral("s%1").arg(i);
    }
    return {};
}

std::optional<int> textAt(const ShapeCanvasState& s, QPointF p)
{
    // Runs downwards, so where texts overlap the highest index wins.
    for (int i = kTextRegions - 1; i >= 0; --i) {
        if (s.hasText(i) && grownHolds(s.textRect(i), p))
            return i;
    }
    return std::nullopt;
}

std::optional<int> spriteAt(const ShapeCanvasState& s, QPointF p)
{
    // Where sprites overlap, the one shown first wins, as entries keep their order.
    for (const auto& [region, box] : s.spriteBoxes.entries()) {
        if (grownHolds(s.spriteRect(box), p))
            return region;
    }
    return std::nullopt;
}

QPointF textDragPosition(const ShapeCanvasState& s, QPointF p)
{
    const QPointF d = rasterTravel(s, p);
    // On a frame 960 wide, 48 pixels of travel are 96 raster pixels, so a text from 100 goes to
    // 196.
    return {std::clamp(s.dragStartX + d.x(), 0.0, 2 * kRasterWidth),
            std::clamp(s.dragStartY + d.y(), 0.0, 2 * kRasterHeight)};
}

QPointF spriteDragPosition(const ShapeCanvasState& s, QPointF p)
{
    const QPointF d = rasterTravel(s, p);
    return {std::clamp(s.dragStartX + d.x(), 0.0, kRasterWidth), std::clamp(s.dragStartY + d.y(), 0.0, kRasterHeight)};
}

std::optional<int> handleNumber(const QString& handle, const QString& prefix)
{
    // The size test guards at(), and the digit test refuses signs and blanks that toInt would
    // take.
    if (!handle.startsWith(prefix) || handle.size() == prefix.size() || !handle.at(prefix.size()).isDigit())
        return std::nullopt;
    bool ok = false;
    const int n = handle.mid(prefix.size()).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace velto
