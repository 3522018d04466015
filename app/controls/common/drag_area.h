#pragma once

#include "app/controls/layout/placing_widget.h"

#include <QPointF>

#include <functional>
#include <optional>

namespace velto {

// Press, tap and drag from raw pointer events, with an 18 px start
// threshold between a click and a drag. Plain logic, driven by DragArea or
// directly by a test.
class DragGesture {
public:
    static constexpr qreal kSlop = 18;

    using PointCallback = std::function<void(const QPointF& local, const QPointF& window)>;
    struct Callbacks {
        PointCallback onDown = {};
        PointCallback onDragStart = {}; // with the positions of the press
        PointCallback onDragUpdate = {};
        std::function<void()> onDragEnd = {};
        PointCallback onTap = {};
    };

    DragGesture();
    explicit DragGesture(Callbacks callbacks);

    void press(const QPointF& local, const QPointF& window);
    void move(const QPointF& local, const QPointF& window);
    void release(const QPointF& local, const QPointF& window);
    void cancel();

    bool isDragging() const { return m_dragging; }
    bool isPressed() const { return m_pressed; }
    Callbacks& callbacks() { return m_callbacks; }

private:
    // Ends the press: whether it was a drag, or nothing when there was none.
    std::optional<bool> endPress();

    Callbacks m_callbacks;
    QPointF m_pressLocal;
    QPointF m_pressWindow;
    bool m_pressed = false;
    bool m_dragging = false;
};

// A surface that turns the mouse into DragGesture callbacks. The child, if
// any, fills it and paints; the area takes every mouse event itself, so no
// enclosing scroll area or other widget takes a drag from it.
class DragArea : public PlacingWidget {
    Q_OBJECT
public:
    explicit DragArea(DragGesture::Callbacks callbacks, QWidget* child = nullptr, QWidget* parent = nullptr);

    DragGesture& gesture() { return m_gesture; }
    QWidget* child() const { return m_child; }

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void place() override;

private:
    DragGesture m_gesture;
    QWidget* m_child;
};

} // namespace velto
