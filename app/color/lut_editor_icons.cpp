/*
 * Builds the editor's icons from drawing commands instead of image files, so they are drawn afresh
 * for the size asked for. Each factory passes a drawing function to an icon engine, which prepares
 * a scaled painter, calls the function and restores the painter afterwards. A drawing function may
 * therefore change brush or transform without undoing it. Each QIcon owns the engine it is given.
 */
#include "app/color/lut_editor_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velto::lut_icons {

namespace {

// Drawn in a 24-unit square with a white 2-unit pen.
class DrawnIcon final : public QIconEngine {
public:
    using Draw = void (*)(QPainter&);
    explicit DrawnIcon(Draw draw) : m_draw(draw) {}
    void paint(QPainter* p, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->translate(rect.topLeft());
        // In a 48 by 48 rect the scale is 2, so unit 12 lands on pixel 24 and the pen grows along.
        p->scale(rect.width() / 24.0, rect.height() / 24.0);
        p->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        m_draw(*p);
        p->restore();
    }
    QIconEngine* clone() const override { return new DrawnIcon(m_draw); }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap has undefined content, so it is cleared before drawing.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    Draw m_draw;
};

void drawRefresh(QPainter& p)
{
    // Qt counts in sixteenths of a degree: from 60 degrees, 300 degrees counter-clockwise, leaving
    // a gap beside the arrow head.
    p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 300 * 16);
    QPainterPath head;
    head.moveTo(15.5, 3.5);
    head.lineTo(16.3, 6.9);
    head.lineTo(12.9, 7.8);
    p.drawPath(head);
}

void drawLockBody(QPainter& p)
{
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
    p.drawPoint(QPointF(12, 16));
}

void drawLockClosed(QPainter& p)
{
    drawLockBody(p);
    QPainterPath shackle;
    shackle.moveTo(8, 11);
    shackle.lineTo(8, 7.5);
    // The negative sweep goes clockwise over the top, from (8, 7.5) to (16, 7.5).
    shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
    shackle.lineTo(16, 11);
    p.drawPath(shackle);
}

void drawLockOpen(QPainter& p)
{
    drawLockBody(p);
    QPainterPath shackle;
    shackle.moveTo(8, 11);
    shackle.lineTo(8, 7.5);
    shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
    shackle.lineTo(16, 8.5);
    // Moved only after the body is drawn, so the shackle alone shifts, from x 8..16 to 4..12.
    p.translate(-4, 0);
    p.drawPath(shackle);
}

void drawColumns(QPainter& p)
{
    p.drawRect(QRectF(3.5, 5, 17, 14));
    p.drawLine(QPointF(9.2, 5), QPointF(9.2, 19));
    p.drawLine(QPointF(14.8, 5), QPointF(14.8, 19));
}

void drawTriangleUp(QPainter& p)
{
    QPainterPath tri;
    tri.moveTo(7, 15);
    tri.lineTo(12, 9);
    tri.lineTo(17, 15);
    tri.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

} // namespace

QIcon refresh() { return QIcon(new DrawnIcon(drawRefresh)); }
QIcon lockClosed() { return QIcon(new DrawnIcon(drawLockClosed)); }
QIcon lockOpen() { return QIcon(new DrawnIcon(drawLockOpen)); }
QIcon columns() { return QIcon(new DrawnIcon(drawColumns)); }
QIcon triangleUp() { return QIcon(new DrawnIcon(drawTriangleUp)); }

} // namespace velto::lut_icons
