/*
 * Splits a status tile into a sunken frame and a transparent layer over it, on which the subclass
 * draws through paintContent. The layer covers the whole tile, so its pixels are the tile's
 * pixels, and it scales the painter before it calls the subclass. A resize or a new scale goes
 * through place, which sets the frame and layer first and the subclass's children last.
 */
#include "app/system/overview/status_tile.h"

#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/system/overview/tile_painting.h"

#include <QPaintEvent>
#include <QPainter>

namespace velto {

class StatusTile::Layer : public QWidget {
public:
    explicit Layer(StatusTile* tile) : QWidget(tile), m_tile(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(m_tile->m_scale, m_tile->m_scale);
        // Held only for the length of paintContent; outside it the region is empty and exposes
        // answers false.
        m_tile->m_exposed = event->region();
        m_tile->paintContent(p, m_tile->unscaledBox(), m_tile->unscaledFrame());
        m_tile->m_exposed = QRegion();
    }

private:
    StatusTile* m_tile;
};

StatusTile::StatusTile(QWidget* parent)
    : PlacingWidget(parent)
    , m_frame(new NeumorphicInset(nullptr, QColor::fromRgba(tile::kFrame), 4, 3, {}, this))
    , m_layer(new Layer(this))
{
    m_layer->raise();
}

void StatusTile::setScale(qreal scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    m_frame->setRadius(4 * scale);
    m_frame->setDepth(3 * scale);
    place();
    // A new scale can leave the layer's geometry as it was, which would bring no repaint by
    // itself.
    m_layer->update();
}

QWidget* StatusTile::layer() const
{
    return m_layer;
}

bool StatusTile::exposes(const QRectF& unscaled) const
{
    const QRectF scaled(unscaled.topLeft() * m_scale, unscaled.size() * m_scale);
    return m_exposed.intersects(scaled.toAlignedRect().adjusted(-2, -2, 2, 2));
}

QRectF StatusTile::unscaledBox() const
{
    return QRectF(QPointF(0, 0), QSizeF(size()) / m_scale);
}

QRectF StatusTile::unscaledFrame() const
{
    const qreal i = tile::kFrameInset;
    return unscaledBox().adjusted(i, i, -i, -i);
}

void StatusTile::place()
{
    const qreal i = tile::kFrameInset * m_scale;
    m_frame->setGeometry(QRectF(QPointF(i, i), QSizeF(size()) - QSizeF(2 * i, 2 * i)).toRect());
    m_layer->setGeometry(rect());
    placeChildren();
}

} // namespace velto
