#include "app/controls/common/tap_area.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace velto {

namespace {

// There is one pointer: a tap that arms takes the press from any other.
QPointer<TapArea> armedTap;

// Space with a modifier is another command, as Shift+Space in a list.
bool isTapKey(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Space || e->key() == Qt::Key_Select)
           && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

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
    if (part < 0)
        m_key = 0;
    m_part = part;
    m_widget->update();
    emit pressedChanged(part >= 0);
}

void TapArea::fire(int part)
{
    // The tap may delete the widget and this with it: copy the action and
    // touch nothing after it.
    const auto onTap = m_onTap;
    onTap(part);
}

bool TapArea::keyEvent(QKeyEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int part = m_keyPart && isTapKey(e) && m_widget->isEnabled() ? m_keyPart() : -1;
        if (part < 0)
            return false;
        // A held key repeats; it is still the one press.
        if (!e->isAutoRepeat() && !isPressed()) {
            m_pressPosition = QRectF(m_widget->rect()).center();
            setPart(part);
            m_key = e->key();
        }
        e->accept();
        return true;
    }
    if (m_key == 0 || e->key() != m_key)
        return false;
    e->accept();
    if (e->isAutoRepeat())
        return true;
    const int part = m_part;
    setPart(-1);
    fire(part);
    return true;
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
        m_pressPosition = e->position();
        setPart(part);
        m_key = 0;
        e->accept();
        return true;
    }
    case QEvent::MouseMove: {
        // While the widget holds the mouse, Qt reports no leave.
        auto* e = static_cast<QMouseEvent*>(event);
        if (isPressed() && m_key == 0 && m_partAt(e->position()) != m_part)
            cancel();
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !isPressed() || m_key != 0)
            return false;
        const int part = m_part;
        const bool tap = m_partAt(e->position()) == part;
        setPart(-1);
        e->accept();
        if (tap)
            fire(part);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return keyEvent(static_cast<QKeyEvent*>(event));
    case QEvent::EnabledChange:
        if (!m_widget->isEnabled())
            cancel();
        return false;
    case QEvent::Leave:
    case QEvent::UngrabMouse:
        // The pointer has nothing to do with a key's press.
        if (m_key == 0)
            cancel();
        return false;
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        cancel();
        return false;
    default: return false;
    }
}

} // namespace velto
