/*
 * Draws line icons from vector paths at whatever size is asked for, with no image files. assetIcon
 * wraps an engine that holds only the icon's kind; Qt then calls its paint, directly or through
 * pixmap, and paint scales the painter so that draw can work in fixed units.
 */
#include "app/pages/asset_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velto {
namespace {

// Paths on a 24-unit grid.
void draw(QPainter& p, AssetIcon icon)
{
    // One path collects all strokes: moveTo starts a new one without joining it to the last. The
    // caller's pen and brush decide the look, and with no brush closed shapes stay outlines.
    QPainterPath path;
    switch (icon) {
    case AssetIcon::font:  // a T
        path.moveTo(5, 6);
        path.lineTo(19, 6);
        path.moveTo(12, 6);
        path.lineTo(12, 19);
        path.moveTo(9, 19);
        path.lineTo(15, 19);
        break;
    case AssetIcon::sprite:  // a framed mountain and sun
        path.addRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
        path.moveTo(6, 17);
        path.lineTo(10, 11);
        path.lineTo(13, 15);
        path.lineTo(15, 13);
        path.lineTo(18, 17);
        path.addEllipse(QPointF(15.5, 8.5), 1.4, 1.4);
        break;
    case AssetIcon::preset:  // a bookmark
        path.moveTo(7, 4);
        path.lineTo(17, 4);
        path.lineTo(17, 20);
        path.lineTo(12, 16);
        path.lineTo(7, 20);
        path.closeSubpath();
        break;
    case AssetIcon::load:  // play, in a circle
        path.addEllipse(QPointF(12, 12), 8, 8);
        path.moveTo(10, 8.5);
        path.lineTo(15.5, 12);
        path.lineTo(10, 15.5);
        path.closeSubpath();
        break;
    case AssetIcon::rename:  // a pencil
        path.moveTo(5, 19);
        path.lineTo(6, 15);
        path.lineTo(15, 6);
        path.lineTo(18, 9);
        path.lineTo(9, 18);
        path.closeSubpath();
        path.moveTo(13, 8);
        path.lineTo(16, 11);
        break;
    case AssetIcon::download:  // an arrow down to a line
        path.moveTo(12, 4);
        path.lineTo(12, 16);
        path.moveTo(7, 11);
        path.lineTo(12, 16);
        path.lineTo(17, 11);
        path.moveTo(5, 20);
        path.lineTo(19, 20);
        break;
    case AssetIcon::remove:  // a bin
        path.moveTo(5, 7);
        path.lineTo(19, 7);
        path.moveTo(10, 7);
        path.lineTo(10, 4.5);
        path.lineTo(14, 4.5);
        path.lineTo(14, 7);
        path.moveTo(7, 7);
        path.lineTo(8, 20);
        path.lineTo(16, 20);
        path.lineTo(17, 7);
        path.moveTo(10.5, 10);
        path.lineTo(10.5, 17);
        path.moveTo(13.5, 10);
        path.lineTo(13.5, 17);
        break;
    }
    p.drawPath(path);
}

class Engine final : public QIconEngine {
public:
    explicit Engine(AssetIcon icon) : m_icon(icon) {}
    void paint(QPainter* p, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // The painter belongs to the caller, so its transform, pen and brush are put back at the
        // end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Moved before scaling, so the offset counts in the target's own units.
        p->translate(rect.topLeft());
        // The pen scales too: in a 48 by 48 target the factor is 2, so point (12, 12) lands on
        // (24, 24) and the 1.8 line becomes 3.6 wide. A target that is not square stretches the
        // icon.
        p->scale(rect.width() / 24.0, rect.height() / 24.0);
        p->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        draw(*p, m_icon);
        p->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap's contents are undefined until filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // Mode and state are passed on, but paint ignores them, so a disabled icon is drawn like a
        // normal one.
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new Engine(m_icon); }

private:
    AssetIcon m_icon;
};

} // namespace

QIcon assetIcon(AssetIcon icon)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new Engine(icon));
}

} // namespace velto
