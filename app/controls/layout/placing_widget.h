#pragma once

#include <QWidget>

namespace velto {

// A widget that places its children itself instead of through a layout:
// again at every resize, and with a new size hint first when u changes
// above it or a child's size hint does.
class PlacingWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    // Sets the children's geometry for the widget's size.
    virtual void place() = 0;

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace velto
