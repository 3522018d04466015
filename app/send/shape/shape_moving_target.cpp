#include "app/send/shape/shape_moving_target.h"

#include <QPaintEngine>
#include <QTransform>

#include <cstring>

namespace velto {

bool ShapeMovingTarget::drawInCopy(QPainter& p, QRect area, QRect canvas,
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
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage picture(store.bits(), area.width(), area.height(), store.bytesPerLine(), target.format());
    picture.setDevicePixelRatio(dpr);
    const qsizetype rowBytes = qsizetype(area.width()) * 4;
    for (int y = 0; y < area.height(); ++y) {
        std::memcpy(picture.scanLine(y),
                    target.constScanLine(offset.y() + area.top() + y) + qsizetype(offset.x() + area.left()) * 4,
                    size_t(rowBytes));
    }
    draw(ShapeMovingTarget(picture, area.topLeft()));
    // In device pixels, so that the copy is one to one.
    p.save();
    p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(area), picture, QRectF(0, 0, area.width(), area.height()));
    p.restore();
    return true;
}

} // namespace velto
