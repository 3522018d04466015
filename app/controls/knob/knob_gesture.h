#pragma once

#include <QObject>
#include <QPointF>

#include <memory>

class QMouseEvent;
class QWidget;

namespace velto {

class NetworkClock;
class NetworkTimer;

// Turns the left-button mouse events of one widget into the gestures a knob
// understands: pan (start, updates, end), long press and double tap.
// Positions are in window coordinates.
//
// A pan begins with the first move after a press and is measured from the
// press point; a press that never moves is a tap, not a pan. A press that
// moves more than kTapSlop is no tap, so it can neither long-press nor be
// the first half of a double tap. A long press or a double tap takes the
// rest of its press: no pan follows it. A tap is reported once the time for
// a second one has passed without it, so the first half of a double tap is
// never a tap. Both times run on the clock of the area's root.
class KnobGesture : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    static constexpr double kTapSlop = 3.0;

    // Watches `area` through an event filter; the area's own mouse handlers
    // see no left-button events any more.
    explicit KnobGesture(QWidget* area);
    ~KnobGesture() override;

signals:
    void panStarted(QPointF windowPos);
    void panUpdated(QPointF windowPos, Qt::KeyboardModifiers modifiers);
    void panEnded();
    void longPressed();
    void doubleTapped();
    void tapped(QPointF windowPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(const QMouseEvent& e);
    void move(const QMouseEvent& e);
    void release();
    void doubleClick(const QMouseEvent& e);
    void onLongPressTimeout();
    // Ends a pan in progress and ignores the rest of the press.
    void claimPress();
    void forgetPress();
    // The timers on the root's clock, made again when the area moved under
    // a root with another one.
    void useRootClock();

    QWidget* m_area;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_longPress;
    std::unique_ptr<NetworkTimer> m_tap;
    QPointF m_tapPos;
    QPointF m_pressPos;
    bool m_down = false;
    bool m_panning = false;
    bool m_movedTooFar = false;
    bool m_claimed = false;
    bool m_lastWasTap = false;
};

} // namespace velto
