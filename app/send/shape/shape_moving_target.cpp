#include "app/send/shape/shape_moving_target.h"

#include "app/send/shape/shape_canvas_state.h"

#include <QPaintEngine>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace velto {
namespace {

// The picture area and the edge handles, with room for the outline's pen,
// its antialiasing and the highlighted handle.
QRegion cropShown(const ShapeCanvasState& s)
{
    const ShapeGeo geo = s.geo();
    QRectF area = QPolygonF({geo.crop[0], geo.crop[1], geo.crop[2], geo.crop[3]}).boundingRect();
    if (s.lutPoints) {
        area = QRectF();
        for (const QPointF& q : *s.lutPoints)
            area |= QRectF(QPointF(q.x() * s.frameSize.width(), q.y() * s.frameSize.height()), QSizeF(0, 0));
    }
    constexpr double kRoom = 4;
    constexpr double kHandle = 14;
    QRegion region(area.translated(s.frameOrigin).adjusted(-kRoom, -kRoom, kRoom, kRoom).toAlignedRect());
    for (const QPointF& mid : geo.edgeMids) {
        const QPointF at = mid + s.frameOrigin;
        region += QRectF(at - QPointF(kHandle, kHandle), QSizeF(2 * kHandle, 2 * kHandle)).toAlignedRect();
    }
    return region;
}

} // namespace

bool ShapeMovingTarget::drawInCopy(QPainter& p, QRect area, QRect canvas, const KeptCells& kept,
                                   const std::function<void(const ShapeMovingTarget&)>& draw)
{
    // The canvas's pixels so far, as the raster engine holds them: the
    // image it paints on, where the canvas's device pixel (0, 0) is `offset`.
    const QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QImage& target = *static_cast<const QImage*>(device);
    if (target.format() != QImage::Format_ARGB32_Premultiplied && target.format() != QImage::Format_RGB32)
        return false;
    const QTransform toDevice = p.deviceTransform();
    const QPoint offset(int(toDevice.dx()), int(toDevice.dy()));
    if (area.isEmpty() || !canvas.contains(area) || !target.rect().contains(area.translated(offset)))
        return false;

    // A copy of those pixels, in the engine's own format, drawn over as the
    // canvas would be and copied back. Its memory is kept for the next frame.
    static QImage store;
    if (store.format() != target.format() || store.width() < area.width() || store.height() < area.height())
        store = QImage(std::max(store.width(), area.width()), std::max(store.height(), area.height()),
                       target.format());
    if (store.isNull())
        return false;
    // The rows a repaint of part of the canvas shows; the rest of the copy
    // is drawn into as in a whole repaint but neither taken nor put back.
    int first = 0;
    int end = area.height();
    const QRegion shown = engine->systemClip();
    if (!shown.isEmpty()) {
        const QRect rows = shown.boundingRect().translated(-offset) & area;
        first = rows.isEmpty() ? 0 : rows.top() - area.top();
        end = rows.isEmpty() ? 0 : rows.bottom() + 1 - area.top();
    }
    if (first >= end)
        return true;

    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage picture(store.bits(), area.width(), area.height(), store.bytesPerLine(), target.format());
    picture.setDevicePixelRatio(dpr);
    kept.split(QRect(area.left(), area.top() + first, area.width(), end - first), [&](const QRect& piece, bool cell) {
        if (cell)
            return;
        const size_t bytes = size_t(piece.width()) * 4;
        for (int y = piece.top(); y <= piece.bottom(); ++y) {
            std::memcpy(picture.scanLine(y - area.top()) + qsizetype(piece.left() - area.left()) * 4,
                        target.constScanLine(offset.y() + y) + qsizetype(offset.x() + piece.left()) * 4, bytes);
        }
    });
    draw(ShapeMovingTarget(picture, area.topLeft(), first, end));
    // In device pixels, so that the copy is one to one.
    p.save();
    p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Put back a band at a time, so that the copy stays on this thread.
    for (int top = first; top < end; top += kBandRows) {
        const QRect band(area.left(), area.top() + top, area.width(), std::min(kBandRows, end - top));
        kept.split(band, [&](const QRect& piece, bool cell) {
            if (!cell)
                p.drawImage(QRectF(piece), picture, QRectF(piece.translated(-area.topLeft())));
        });
    }
    p.restore();
    return true;
}

std::optional<QRegion> cropRepaintArea(const ShapeCanvasState& was, const ShapeCanvasState& now)
{
    const auto uncropped = [](ShapeParams shape) {
        shape.cropLeft = shape.cropRight = shape.cropTop = shape.cropBottom = 0;
        return shape;
    };
    const bool sameElse = was.send == now.send && was.mode == now.mode && uncropped(was.shape) == uncropped(now.shape)
                          && was.meshSize == now.meshSize && was.lutSize == now.lutSize
                          && was.lutPoints == now.lutPoints && was.textStrings == now.textStrings
                          && was.textPosX == now.textPosX && was.textPosY == now.textPosY
                          && was.textSizes == now.textSizes && was.spriteBoxes == now.spriteBoxes
                          && was.spriteInfo == now.spriteInfo && was.tool == now.tool
                          && was.activeHandle == now.activeHandle && was.hoverPos == now.hoverPos
                          && was.frameSize == now.frameSize && was.frameOrigin == now.frameOrigin;
    if (!sameElse || now.mode != ShapeCanvasMode::transform || now.meshSize >= 2 || !std::isfinite(now.frameSize.width()))
        return std::nullopt;
    const ShapeGeo before = was.geo();
    const ShapeGeo after = now.geo();
    if (!isUpright(before.quad) || !isUpright(before.crop) || !isUpright(after.crop))
        return std::nullopt;
    return cropShown(was) + cropShown(now);
}

} // namespace velto
