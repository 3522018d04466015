/*
 * Draws the overlay controls' icons as vector shapes and offers them in two forms. paintSendIcon()
 * does all the drawing; sendIcon() runs it into a pixmap for use as a QIcon, and SendIconButton
 * runs it in its paint event and calls its action on a tap.
 */
#include "app/send/send_icons.h"

#include "app/controls/common/tap_area.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velto {

void paintSendIcon(QPainter& p, SendIcon icon, const QRectF& box, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Move first, then scale, so that units 0 to 24 span the box: in a 48-pixel box at left 10, x
    // = 12 lands at 34. The pen scales too, from 2 units to 4 pixels.
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case SendIcon::uploadFile: {
        QPainterPath page;
        page.moveTo(14, 3);
        page.lineTo(6, 3);
        page.lineTo(6, 21);
        page.lineTo(18, 21);
        page.lineTo(18, 7);
        // Closing from (18, 7) to (14, 3) makes the cut corner.
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(12, 18), QPointF(12, 11));
        p.drawPolyline(QPolygonF({QPointF(9, 13.5), QPointF(12, 10.5), QPointF(15, 13.5)}));
        break;
    }
    case SendIcon::eye:
    case SendIcon::eyeOff: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        // A quadratic curve goes halfway to its control point, so the lids reach y = 7 and y = 17,
        // not 2 and 22.
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == SendIcon::eyeOff)
            p.drawLine(QPointF(4, 3), QPointF(20, 21));
        break;
    }
    case SendIcon::gradient: {
        QLinearGradient g(4, 0, 20, 0);
        g.setColorAt(0, QColor(colour.red(), colour.green(), colour.blue(), 40));
        g.setColorAt(1, colour);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
        break;
    }
    }
    p.restore();
}

QIcon sendIcon(SendIcon icon)
{
    QPixmap pm(48, 48);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintSendIcon(p, icon, QRectF(0, 0, 48, 48), Qt::white);
    p.end();
    return QIcon(pm);
}

SendIconButton::SendIconButton(SendIcon icon, int size, QColor colour, QString tooltip,
                               std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_colour(std::move(colour))
    , m_onPressed(std::move(onPressed))
{
    new TapArea(this, [this] { press(); });
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SendIconButton::press()
{
    // The copy keeps the callable alive through the call, even if the action destroys this button.
    const auto onPressed = m_onPressed;
    if (onPressed)
        onPressed();
}

void SendIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF box((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    paintSendIcon(p, m_icon, box, m_colour);
}

} // namespace velto
