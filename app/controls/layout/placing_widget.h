#pragma once

#include <QWidget>

namespace velto {

// A widget that places its children itself instead of through a layout:
// again at every resize and when u changes above it, and besides on one
// more occasion that its kind of content calls for.
class PlacingWidget : public QWidget {
    Q_OBJECT
public:
    enum class Also {
        // A child's size hint changed: the widget's own hint is updated
        // first, so that its parent hears of it before the children move.
        childHint,
        // The widget moved to another parent, whose room it now fills.
        newParent,
    };

    explicit PlacingWidget(QWidget* parent = nullptr, Also also = Also::childHint);

protected:
    // Sets the children's geometry for the widget's size.
    virtual void place() = 0;

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Also m_also;
};

} // namespace velto
