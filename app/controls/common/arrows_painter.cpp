/*
 * Paints curved arrows with soft shadows beneath them, and keeps the blurred shadow as an image
 * because blurring costs the most. ArrowsView holds one painter per list object and hands it the
 * widget's size on every paint. The painter derives each arrow's outline from geometry(), looks up
 * the shadow image by device transform and size, renders it on a miss, and then draws the crisp
 * arrows over it. Shadow and arrow use the same shaft and head paths, so a change to the geometry
 * moves both together.
 */
#include "app/controls/common/arrows_painter.h"

#include "app/controls/surfaces/shadow_renderer.h"
#include "app/controls/common/paint_helpers.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace velto {
namespace {


// The shaft ends at the middle of the head's back edge, not at the tip, so its thick stroke does
// not blunt the point.
QPainterPath shaft(const Arrow& a, const ArrowsPainter::Geometry& g)
{
    QPainterPath path(a.start);
    path.cubicTo(g.c1, g.c2, g.base);
    return path;
}

QPainterPath head(const Arrow& a, const ArrowsPainter::Geometry& g)
{
    QPainterPath path(a.end);
    path.lineTo(g.p1);
    path.lineTo(g.p2);
    path.closeSubpath();
    return path;
}

// fromRgb ignores the alpha bits and gives an opaque colour, so a plain 0xB8B8B8 works here; the
// alpha is then set separately.
QColor shade(QRgb rgb, qreal alpha)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

ArrowsPainter::ArrowsPainter(ArrowList arrows)
    : m_arrows(std::move(arrows))
{
}

ArrowsPainter::Geometry ArrowsPainter::geometry(const Arrow& a)
{
    Geometry g{};
    const QPointF d = a.end - a.start;
    const qreal angle = std::atan2(d.y(), d.x());
    // The head points straight down, straight up or right: only the sign of
    // the direction's angle counts.
    g.theta = (angle > 0 ? 1.0 : angle < 0 ? -1.0 : 0.0) * std::numbers::pi / 2;
    const qreal spread = std::numbers::pi / 6;
    // The back corners lie 30 degrees to either side of the axis, which makes the head an
    // equilateral triangle. For an end at (100, 100) and a head pointing down, p1 is about (94,
    // 89.6), p2 (106, 89.6) and base (100, 89.6).
    g.p1 = a.end - kHeadSide * QPointF(std::cos(g.theta - spread), std::sin(g.theta - spread));
    g.p2 = a.end - kHeadSide * QPointF(std::cos(g.theta + spread), std::sin(g.theta + spread));
    g.base = (g.p1 + g.p2) / 2;
    if (a.lift > 0) {
        // The middle of a cubic curve rises by three quarters of its control points' rise, so 4/3
        // cancels that out: a lift of 30 puts the controls 40 up and the curve's middle 30 above
        // the midpoint of its ends.
        const qreal rise = 4.0 / 3.0 * a.lift;
        g.c1 = QPointF(a.start.x(), a.start.y() - rise);
        g.c2 = QPointF(g.base.x(), g.base.y() - rise);
    } else {
        // k carries the sign of the vertical distance, so the curve leaves towards the head
        // whether that is below or above. From y 0 to 100, both controls sit at y 50; at equal
        // heights k is 0 and the shaft is straight.
        const qreal k = (g.base.y() - a.start.y()) * 0.5;
        g.c1 = QPointF(a.start.x(), a.start.y() + k);
        g.c2 = QPointF(g.base.x(), g.base.y() - k);
    }
    return g;
}

void ArrowsPainter::paint(QPainter& painter, const QSizeF& size) const
{
    if (!m_arrows || m_arrows->isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    const QTransform device = painter.deviceTransform();
    // The translation is part of the key too, since the image is made in device pixels for one
    // exact position.
    const ShadowKey key{{device.m11(), device.m12(), device.m13(), device.m21(), device.m22(), device.m23(),
                         device.m31(), device.m32(), device.m33(), size.width(), size.height()}};
    const Shadows* shadows = m_shadows.find(key);
    if (!shadows) {
        // Blurring is the costly part; it is redone only when the arrows, the
        // size or the transform change.
        const QRect bounds = device.mapRect(QRectF(QPointF(-16, -16), size + QSizeF(32, 32))).toAlignedRect();
        // This returns before the arrows are drawn as well, so with empty or oversized bounds
        // nothing appears at all.
        if (bounds.isEmpty() || bounds.width() > 16384 || bounds.height() > 16384) {
            painter.restore();
            return;
        }
        QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is moved into the cache.
            QPainter sp(&image);
            sp.setRenderHint(QPainter::Antialiasing);
            // Points pass through these steps from the last to the first: the shadow offset in
            // logical units, then the device transform, then the shift that puts the bounds'
            // corner at the image's origin.
            sp.translate(-bounds.topLeft());
            sp.setWorldTransform(device, true);
            sp.translate(1.4, 2.4);
            const QColor black = shade(0x000000, 0.3);
            for (const Arrow& a : *m_arrows) {
                const Geometry g = geometry(a);
                ShadowRenderer::drawBlurredPath(sp, shaft(a, g), roundPen(Qt::black, 5), black, 2.4);
                ShadowRenderer::drawBlurredPath(sp, head(a, g), QPen(Qt::NoPen), black, 2.4);
            }
        }
        // The cache holds one entry, so this evicts the previous shadow. The pointer stays good
        // for the rest of this call, as nothing else is inserted.
        shadows = &m_shadows.insert(key, {std::move(image), bounds.topLeft()});
    }
    ShadowRenderer::drawDeviceImage(painter, shadows->image, shadows->origin);

    const QColor grey = QColor::fromRgba(0xFF909090);
    for (const Arrow& a : *m_arrows) {
        const Geometry g = geometry(a);
        const QPainterPath s = shaft(a, g);
        const QPainterPath h = head(a, g);
        painter.strokePath(s, roundPen(grey, 4.5, false));
        painter.save();
        // The thin light stroke is shifted up and to the left of the shaft's centre line, which
        // makes it look like a rounded tube lit from there.
        painter.translate(-0.6, -1.1);
        painter.strokePath(s, roundPen(shade(0xB8B8B8, 0.5), 1.6, false));
        painter.restore();
        painter.fillPath(h, grey);
        painter.strokePath(h, roundPen(grey, 2.4));
        painter.setPen(roundPen(shade(0xB8B8B8, 0.7), 1.2, false));
        painter.drawLine(a.end, g.p1);
    }
    painter.restore();
}

ArrowsView::ArrowsView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ArrowsView::setArrows(ArrowList arrows)
{
    // Lists are compared by pointer, not by content. A new list gets a new painter, and with it an
    // empty shadow cache.
    if (m_painter && m_painter->arrows() == arrows)
        return;
    m_painter = std::make_unique<ArrowsPainter>(std::move(arrows));
    update();
}

void ArrowsView::paintEvent(QPaintEvent*)
{
    if (!m_painter)
        return;
    QPainter p(this);
    m_painter->paint(p, QSizeF(size()));
}

} // namespace velto
