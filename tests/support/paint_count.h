#pragma once

// Counts what a widget and everything in it costs the window: paint events
// and layout requests, from the moment it is made.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <map>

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

// What each widget of the application was sent while it lives: paint
// events, the region they painted, and layout requests.
class WidgetEvents : public QObject {
public:
    WidgetEvents() { qApp->installEventFilter(this); }
    ~WidgetEvents() override { qApp->removeEventFilter(this); }

    std::map<const QObject*, int> paints;
    std::map<const QObject*, QRegion> painted;
    std::map<const QObject*, int> layouts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
            painted[watched] |= static_cast<QPaintEvent*>(event)->region();
        } else if (event->type() == QEvent::LayoutRequest) {
            ++layouts[watched];
        }
        return false;
    }
};

} // namespace velto::test
