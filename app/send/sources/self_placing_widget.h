#pragma once

#include <QWidget>

namespace velto {

// A widget that sets its children's geometry itself rather than through a
// layout: it places them again when it is resized, moved to another parent,
// or told that the grid unit above it changed.
class SelfPlacingWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    virtual void placeChildren() = 0;

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace velto
