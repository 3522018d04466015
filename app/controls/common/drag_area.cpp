/*
 * Tells taps from drags and reports them through callbacks. DragArea forwards its mouse events to
 * DragGesture with both local and window positions. A press arms the gesture, moves are ignored
 * until they pass the slop, and the release ends in either onTap or onDragEnd, never both. Hiding
 * the area cancels the gesture, so a started drag still gets its end.
 */
#include "app/controls/common/drag_area.h"

#include <QLineF>
#include <QMouseEvent>

#include <utility>

namespace velto {
namespace {

// Callbacks may replace the gesture's callbacks: call a copy.
template <typename F, typename... Args>
void call(const F& f, Args&&... args)
{
    if (f) {
        const F copy = f;
        copy(std::forward<Args>(args)...);
    }
}

} // namespace

DragGesture::DragGesture() = default;

DragGesture::DragGesture(Callbacks callbacks)
    : m_callbacks(std::move(callbacks))
{
}

void DragGesture::press(const QPointF& local, const QPointF& window)
{
    // Every pointer counts alike: a second press restarts the gesture.
    m_pressLocal = local;
    m_pressWindow = window;
    m_pressed = true;
    m_dragging = false;
    call(m_callbacks.onDown, local, window);
}

void DragGesture::move(const QPointF& local, const QPointF& window)
{
    if (!m_pressed)
        return;
    if (!m_dragging) {
        // A distance of exactly 18 still counts as a tap. From (0, 0), a move to (10, 14) is about
        // 17.2 and stays a tap, while (12, 14) is about 18.4 and starts a drag.
        if (QLineF(m_pressLocal, local).length() <= kSlop)
            return;
        m_dragging = true;
        call(m_callbacks.onDragStart, m_pressLocal, m_pressWindow);
    }
    // The move that starts the drag also reports an update, so the distance covered inside the
    // slop is not lost.
    call(m_callbacks.onDragUpdate, local, window);
}

std::optional<bool> DragGesture::endPress()
{
    if (!m_pressed)
        return std::nullopt;
    // Both flags are cleared before the caller runs a callback, so a callback already sees the
    // gesture as finished and a repeated release or cancel does nothing.
    m_pressed = false;
    return std::exchange(m_dragging, false);
}

void DragGesture::release(const QPointF& local, const QPointF& window)
{
    const std::optional<bool> dragged = endPress();
    if (!dragged)
        return;
    if (*dragged)
        call(m_callbacks.onDragEnd);
    else
        call(m_callbacks.onTap, local, window);
}

void DragGesture::cancel()
{
    // An undragged press is dropped silently: a cancel is not a tap.
    if (endPress().value_or(false))
        call(m_callbacks.onDragEnd);
}

DragArea::DragArea(DragGesture::Callbacks callbacks, QWidget* child, QWidget* parent)
    : PlacingWidget(parent)
    , m_gesture(std::move(callbacks))
    , m_child(child)
{
    if (child) {
        child->setParent(this);
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QSize DragArea::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

void DragArea::place()
{
    if (m_child)
        m_child->setGeometry(rect());
}

void DragArea::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_gesture.press(event->position(), event->scenePosition());
}

void DragArea::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    m_gesture.move(event->position(), event->scenePosition());
}

void DragArea::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_gesture.release(event->position(), event->scenePosition());
}

void DragArea::hideEvent(QHideEvent*)
{
    // A surface that goes away mid-gesture will not see the release.
    m_gesture.cancel();
}

} // namespace velto
