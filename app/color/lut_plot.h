#pragma once

// The curves editor's plot area: it follows one pointer at a time, mouse
// or touch, hands that pointer's events to its owner and paints through the
// owner's painter.
#include "app/controls/layout/placing_widget.h"

#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QPainter;

namespace velto {

class LutPlot : public PlacingWidget {
    Q_OBJECT
public:
    // The mouse counts as one pointer of its own.
    static constexpr int kMousePointer = -1;

    struct Handlers {
        std::function<void(QPointF)> down;
        std::function<void(QPointF)> move;
        std::function<void(QPointF)> up;
        std::function<void()> cancel;
        std::function<void(QPainter&, QSizeF)> paint;
    };

    explicit LutPlot(Handlers handlers, QWidget* parent = nullptr);

    // A child kept at its size hint in the bottom right corner, `inset`
    // from both edges.
    void setCorner(QWidget* corner, int inset);

    std::optional<int> trackedPointer() const { return m_tracked; }
    // Forgets the pointer without telling the owner.
    void forgetPointer() { m_tracked.reset(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void place() override;

private:
    void pointerDown(int id, QPointF at);
    void pointerMove(int id, QPointF at);
    void pointerUp(int id, QPointF at);
    void pointerCancel(int id);

    Handlers m_handlers;
    std::optional<int> m_tracked;
    QPointer<QWidget> m_corner;
    int m_cornerInset = 0;
};

} // namespace velto
