#pragma once

// Counts what a widget and everything in it costs the window: paint events
// and layout requests, from the moment it is made.
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace velto::test {

class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* top)
    {
        top->installEventFilter(this);
        for (QWidget* w : top->findChildren<QWidget*>())
            w->installEventFilter(this);
    }

    int paints = 0;
    int layouts = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        layouts += e->type() == QEvent::LayoutRequest;
        return false;
    }
};

} // namespace velto::test
