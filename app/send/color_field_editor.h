#pragma once

#include "app/controls/common/drag_area.h"

#include <QWidget>

namespace velto {

class ColorFieldHeader;
class ColorFieldInspector;
class ColorFieldState;

// The 16:9 frame in colour-field mode: it paints the cells and points and
// turns pointer drags into the field's gestures, with positions relative
// to the frame's top-left corner.
class ColorFieldFrame : public DragArea {
    Q_OBJECT
public:
    explicit ColorFieldFrame(ColorFieldState* state, QWidget* parent = nullptr);

    // The frame inside the widget, as large as fits, centred.
    QRectF frameRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF inFrame(QPointF local) const;

    ColorFieldState* m_state;
};

// The field as the Shape card shows it on send 1: the header with the mode
// buttons, the frame, and the point inspector u below it while a point is
// selected. It binds the field (unity cells, the 90 ms check) when bound.
class ColorFieldEditor : public QWidget {
    Q_OBJECT
public:
    explicit ColorFieldEditor(QWidget* parent = nullptr);

    ColorFieldState* state() const { return m_state; }
    ColorFieldHeader* header() const { return m_header; }
    ColorFieldFrame* frame() const { return m_frame; }
    ColorFieldInspector* inspector() const { return m_inspector; }

private:
    ColorFieldState* m_state;
    ColorFieldHeader* m_header;
    ColorFieldFrame* m_frame;
    ColorFieldInspector* m_inspector;
};

} // namespace velto
