/*
 * Paints line icons from coordinates and animates a busy arc. paintDiscoveryIcon() sets up the pen
 * and maps a 24 × 24 space onto the target box, then drawIcon() strokes the shape in that space;
 * DiscoveryIconWidget wraps this for use in layouts. BusyIndicator is separate: a timer advances
 * its phase and asks for a repaint, and paintEvent() works out the arc from the phase alone. The
 * timer is started on show and stopped on hide, so a hidden indicator causes no wake-ups.
 */
#include "app/shell/discovery_icons.h"

#include "app/link/network_clock.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velto {
namespace {

// Icons are drawn in a 24 × 24 box, as line art of width 2.
void drawIcon(QPainter& p, DiscoveryIcon icon)
{
    // The shapes rely on the caller's pen and empty brush. A new enumerator needs a case here, or
    // nothing is drawn for it.
    switch (icon) {
    case DiscoveryIcon::refresh: {
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
        // runs from 60° to 350° and leaves the gap at the upper right for the arrow head.
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(20.5, 3.5);
        head.lineTo(20.5, 9.5);
        head.lineTo(14.5, 9.5);
        p.drawPath(head);
        break;
    }
    case DiscoveryIcon::lan:
        p.drawRect(QRectF(9, 2.5, 6, 5));
        p.drawRect(QRectF(2, 16.5, 6, 5));
        p.drawRect(QRectF(9, 16.5, 6, 5));
        p.drawRect(QRectF(16, 16.5, 6, 5));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
        // The bar ends at x = 5 and x = 19, the middles of the outer boxes (2 + 3 and 16 + 3), so
        // the drops below meet them centrally.
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(5, 12), QPointF(5, 16.5));
        p.drawLine(QPointF(19, 12), QPointF(19, 16.5));
        break;
    case DiscoveryIcon::circuitBoard:
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.drawRect(QRectF(9, 9, 6, 6));
        for (double x : {9.5, 14.5}) {
            p.drawLine(QPointF(x, 3), QPointF(x, 9));
            p.drawLine(QPointF(x, 15), QPointF(x, 21));
        }
        p.drawLine(QPointF(3, 12), QPointF(9, 12));
        p.drawLine(QPointF(15, 12), QPointF(21, 12));
        break;
    case DiscoveryIcon::chevronRight: {
        QPainterPath c;
        c.moveTo(9, 5);
        c.lineTo(16, 12);
        c.lineTo(9, 19);
        p.drawPath(c);
        break;
    }
    case DiscoveryIcon::playCircle: {
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        QPainterPath t;
        t.moveTo(10, 8);
        t.lineTo(16, 12);
        t.lineTo(10, 16);
        t.closeSubpath();
        p.drawPath(t);
        break;
    }
    case DiscoveryIcon::ethernet: {
        QPainterPath plug;
        plug.moveTo(4, 9);
        plug.lineTo(8, 9);
        plug.lineTo(8, 6);
        plug.lineTo(16, 6);
        plug.lineTo(16, 9);
        plug.lineTo(20, 9);
        plug.lineTo(20, 19);
        plug.lineTo(4, 19);
        plug.closeSubpath();
        p.drawPath(plug);
        for (double x : {9.0, 12.0, 15.0})
            p.drawLine(QPointF(x, 13), QPointF(x, 16));
        break;
    }
    case DiscoveryIcon::hub:
        p.drawEllipse(QRectF(9, 9, 6, 6));
        for (int i = 0; i < 6; ++i) {
            const double a = i * M_PI / 3;
            const QPointF dir(std::cos(a), std::sin(a));
            // Spokes run from the rim of the middle circle, radius 3, to 7.5, where the small
            // circles begin (9 - 1.5). For i = 0 that is a line from (15, 12) to (19.5, 12) and a
            // circle around (21, 12).
            p.drawLine(QPointF(12, 12) + dir * 3, QPointF(12, 12) + dir * 7.5);
            p.drawEllipse(QPointF(12, 12) + dir * 9, 1.5, 1.5);
        }
        break;
    case DiscoveryIcon::bolt: {
        QPainterPath b;
        b.moveTo(13.5, 2.5);
        b.lineTo(5, 13.5);
        b.lineTo(11.5, 13.5);
        b.lineTo(10.5, 21.5);
        b.lineTo(19, 10.5);
        b.lineTo(12.5, 10.5);
        b.closeSubpath();
        p.drawPath(b);
        break;
    }
    case DiscoveryIcon::window:
        p.drawRect(QRectF(3, 3, 8, 8));
        p.drawRect(QRectF(13, 3, 8, 8));
        p.drawRect(QRectF(3, 13, 8, 8));
        p.drawRect(QRectF(13, 13, 8, 8));
        break;
    }
}

constexpr auto kBusyFrame = std::chrono::milliseconds(16);

} // namespace

void paintDiscoveryIcon(QPainter& p, DiscoveryIcon icon, const QRectF& box, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    drawIcon(p, icon);
    p.restore();
}

DiscoveryIconWidget::DiscoveryIconWidget(DiscoveryIcon icon, QColor colour, int size, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_colour(colour)
{
    setFixedSize(size, size);
    // Mouse events pass to whatever is underneath, so an icon placed on a clickable widget doesn't
    // swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DiscoveryIconWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintDiscoveryIcon(p, m_icon, QRectF(rect()), m_colour);
}

BusyIndicator::BusyIndicator(int size, QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_ticker(systemNetworkClock()->createTimer([this] {
        // The phase runs from 0 to 89. The callback uses this object, which owns the timer.
        m_phase = (m_phase + 1) % 90;
        update();
    }))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Defined here because destroying the unique_ptr needs the complete NetworkTimer, which the header
// only declares.
BusyIndicator::~BusyIndicator() = default;

void BusyIndicator::showEvent(QShowEvent*)
{
    m_ticker->start(kBusyFrame, true);
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    m_ticker->stop();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At least 2 wide: a size of 16 gives 2, a size of 36 gives 4. Insetting by the full width
    // keeps the stroke inside the widget.
    const qreal w = std::max(2.0, width() / 9.0);
    QPen pen(m_colour, w);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    // One turn every 1.44 s, the arc breathing between a quarter and three.
    const double t = m_phase / 90.0;
    // The minus sign makes the arc turn clockwise. At phase 45 the start is -180° and the span 90
    // + 180 = 270°. The sine is 0 at both ends of the cycle, so the wrap to phase 0 shows no jump.
    const int start = int(-t * 360 * 16);
    const int span = int((90 + 180 * std::sin(t * M_PI)) * 16);
    p.drawArc(r, start, span);
}

} // namespace velto
