#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velto {

// A control's binding, run once: when the control is first polished or on
// the next turn of the event loop, whichever comes first, so that the
// builder has put it in its place; or earlier when asked.
class BindOnce : public QObject {
public:
    explicit BindOnce(std::function<void()> bind);

    // From now on the binding waits for `widget`'s polish or the next turn.
    void arm(QWidget* widget);
    // Runs the binding unless it has run.
    void run();
    bool hasRun() const { return m_ran; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_bind;
    // Watched until the binding runs, and no longer.
    QPointer<QWidget> m_watched;
    bool m_ran = false;
};

} // namespace velto
