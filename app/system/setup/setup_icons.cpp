/*
 * Draws the copy and padlock icons as white outlines on a transparent ground and packs three pixel
 * sizes of each into one QIcon.
 */
#include "app/system/setup/setup_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velto {
namespace {

void draw(QPainter& p, SetupIcon icon)
{
    // On a 24-unit grid.
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case SetupIcon::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(4, 16), QPointF(4, 4), QPointF(16, 4), QPointF(16, 5)}));
        break;
    case SetupIcon::lockClosed:
    case SetupIcon::lockOpen: {
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        QPainterPath shackle;
        // The open shackle is the closed one moved 4 units right, without the final line down to
        // the body, so its right leg hangs free.
        const qreal right = icon == SetupIcon::lockClosed ? 16 : 20;
        const qreal left = icon == SetupIcon::lockClosed ? 8 : 12;
        shackle.moveTo(left, 11);
        shackle.lineTo(left, 7);
        // Runs from the left leg at height 7 over the top at 3 to the right leg.
        shackle.arcTo(QRectF(left, 3, right - left, 8), 180, -180);
        if (icon == SetupIcon::lockClosed)
            shackle.lineTo(right, 11);
        p.drawPath(shackle);
        // The round pen cap turns this single point into a dot.
        p.drawPoint(QPointF(12, 16));
        break;
    }
    }
}

} // namespace

QIcon setupIcon(SetupIcon icon)
{
    QIcon out;
    for (int size : {24, 48, 96}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Scales the pen too: at 48 pixels the 2-unit line is 4 pixels wide.
        p.scale(size / 24.0, size / 24.0);
        draw(p, icon);
        // Painting must end before the pixmap is copied into the icon.
        p.end();
        out.addPixmap(pm);
    }
    return out;
}

} // namespace velto
