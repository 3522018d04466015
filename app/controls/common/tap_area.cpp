#include "app/controls/common/tap_area.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace velto {

namespace {

// There is one pointer: a tap that arms takes the press from any other.
QPointer<TapArea> armedTap;

} // namespace

TapArea::TapArea(QWidget* widget, std::function<void()> onTap)
    : TapArea(
          widget, [widget](QPointF p) { return QRectF(widget->rect()).contains(p) ? 0 : -1; },
          [onTap = std::move(onTap)](int) {
              if (onTap)
                  onTap();
          })
{
}

TapArea::TapArea(QWidget* widget, PartAt partAt, std::function<void(int part)> onTap)
    : QObject(widget)
    , m_widget(widget)
    , m_partAt(std::move(partAt))
    , m_onTap(std::move(onTap))
{
    widget->installEventFilter(this);
}

void TapArea::cancel()
{
    setPart(-1);
}

void TapArea::setPart(int part)
{
    if (part == m_part)
        return;
    if (part >= 0) {
        if (armedTap && armedTap != this)
            armedTap->cancel();
        armedTap = this;
    }
    m_part = part;
    m_widget->update();
    emit pressedChanged(part >= 0);
}

bool TapArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Qt sends the second press of a double click as the double click
        // alone; it is a press like the first.
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !m_widget->isEnabled())
            return false;
        const int part = m_partAt(e->position());
        if (part < 0)
            return false;
        setPart(part);
        e->accept();
        return true;
    }
    case QEvent::MouseMove: {
        // While the widget holds the mouse, Qt reports no leave.
        auto* e = static_cast<QMouseEvent*>(event);
        if (isPressed() && m_partAt(e->position()) != m_part)
            cancel();
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !isPressed())
            return false;
        const int part = m_part;
        const bool tap = m_partAt(e->position()) == part;
        setPart(-1);
        e->accept();
        if (tap) {
            // The tap may delete the widget and this with it: copy the
            // action and touch nothing after it.
            const auto onTap = m_onTap;
            onTap(part);
        }
        return true;
    }
    case QEvent::EnabledChange:
        if (!m_widget->isEnabled())
            cancel();
        return false;
    case QEvent::Leave:
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::UngrabMouse:
        cancel();
        return false;
    default: return false;
    }
}

} // namespace velto
