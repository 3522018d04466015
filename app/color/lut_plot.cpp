/*
 * Turns mouse and touch events into one stream of down, move and up or cancel calls to the owner's
 * handlers. pointerDown claims a pointer by storing its id in m_tracked, and until that pointer is
 * released, cancelled or forgotten, the events of other ids are dropped. The mouse goes through
 * the same methods as touch points, so the two cannot drag at once.
 */
#include "app/color/lut_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

namespace velto {

LutPlot::LutPlot(Handlers handlers, QWidget* parent)
    : PlacingWidget(parent)
    , m_handlers(std::move(handlers))
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Without tracking, Qt sends mouse moves only while a button is held.
    setMouseTracking(false);
}

bool LutPlot::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt delivers a second press in quick succession as the double-click.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Other buttons start nothing but are still accepted, so they do not travel on to the
        // parent.
        if (e->button() == Qt::LeftButton) {
            if (e->type() == QEvent::MouseButtonRelease)
                pointerUp(kMousePointer, e->position());
            else
                pointerDown(kMousePointer, e->position());
        }
        e->accept();
        return true;
    }
    case QEvent::MouseMove:
        pointerMove(kMousePointer, static_cast<QMouseEvent*>(event)->position());
        event->accept();
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* e = static_cast<QTouchEvent*>(event);
        for (const QEventPoint& p : e->points()) {
            switch (p.state()) {
            case QEventPoint::Pressed: pointerDown(p.id(), p.position()); break;
            case QEventPoint::Updated: pointerMove(p.id(), p.position()); break;
            case QEventPoint::Released: pointerUp(p.id(), p.position()); break;
            default: break;
            }
        }
        e->accept();
        return true;
    }
    case QEvent::TouchCancel:
        if (m_tracked)
            pointerCancel(*m_tracked);
        event->accept();
        return true;
    default:
        return PlacingWidget::event(event);
    }
}

void LutPlot::setCorner(QWidget* corner, int inset)
{
    m_corner = corner;
    m_cornerInset = inset;
    // setParent hides the child, which is why a plot already on screen has to show it again below,
    // once it is in place.
    corner->setParent(this);
    place();
    if (isVisible())
        corner->show();
}

void LutPlot::place()
{
    // The QPointer also turns null when the corner widget is deleted elsewhere.
    if (!m_corner)
        return;
    m_corner->adjustSize();
    m_corner->move(width() - m_cornerInset - m_corner->width(), height() - m_cornerInset - m_corner->height());
}

void LutPlot::pointerDown(int id, QPointF at)
{
    if (m_tracked)
        return;
    m_tracked = id;
    if (m_handlers.down)
        m_handlers.down(at);
}

void LutPlot::pointerMove(int id, QPointF at)
{
    if (m_tracked != id)
        return;
    if (m_handlers.move)
        m_handlers.move(at);
}

void LutPlot::pointerUp(int id, QPointF at)
{
    if (m_tracked != id)
        return;
    // The handler runs before the pointer is let go, so trackedPointer() still names it during the
    // call.
    if (m_handlers.up)
        m_handlers.up(at);
    m_tracked.reset();
}

void LutPlot::pointerCancel(int id)
{
    if (m_tracked != id)
        return;
    if (m_handlers.cancel)
        m_handlers.cancel();
    m_tracked.reset();
}

void LutPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_handlers.paint)
        m_handlers.paint(p, QSizeF(size()));
}

} // namespace velto
