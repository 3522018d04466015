#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace velto {

// Calls `then` on the turn after a pointer lets go of a widget: a mouse
// button released, a touch ended or cancelled. The widget has had the event
// by then, so a control that held the user's value while pressed can show
// the one in force again. Lives as the widget's child.
class ReleaseWatch : public QObject {
public:
    ReleaseWatch(QWidget* watched, std::function<void()> then);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_then;
};

} // namespace velto
