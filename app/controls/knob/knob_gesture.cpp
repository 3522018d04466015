#include "app/controls/knob/knob_gesture.h"

#include "app/link/network_clock.h"
#include "app/link/shared_objects.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QLineF>
#include <QMouseEvent>
#include <QWidget>

#include <chrono>

namespace velto {

KnobGesture::KnobGesture(QWidget* area)
    : QObject(area)
    , m_area(area)
{
    area->installEventFilter(this);
}

KnobGesture::~KnobGesture() = default;

void KnobGesture::useRootClock()
{
    std::shared_ptr<NetworkClock> clock = SharedObjects::clockOf(m_area);
    if (clock == m_clock && m_longPress)
        return;
    m_clock = std::move(clock);
    m_longPress = m_clock->createTimer([this] { onLongPressTimeout(); });
    m_tap = m_clock->createTimer([this] { emit tapped(m_tapPos); });
}

bool KnobGesture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_area)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        const auto& e = static_cast<const QMouseEvent&>(*event);
        if (event->type() == QEvent::MouseMove) {
            if (!(e.buttons() & Qt::LeftButton))
                return false;
            move(e);
            return true;
        }
        if (e.button() != Qt::LeftButton)
            return false;
        if (event->type() == QEvent::MouseButtonPress)
            press(e);
        else if (event->type() == QEvent::MouseButtonDblClick)
            doubleClick(e);
        else
            release();
        return true;
    }
    case QEvent::Hide:
        // The press can no longer end on this widget; drop it quietly.
        forgetPress();
        return false;
    default:
        return false;
    }
}

void KnobGesture::press(const QMouseEvent& e)
{
    // A second press within the double-click time is no longer a lone tap,
    // whether it becomes a double tap or not.
    if (m_tap)
        m_tap->stop();
    useRootClock();
    m_down = true;
    m_pressPos = e.scenePosition();
    m_panning = false;
    m_movedTooFar = false;
    m_claimed = false;
    m_longPress->start(std::chrono::milliseconds(kLongPressMs), false);
}

void KnobGesture::move(const QMouseEvent& e)
{
    if (!m_down || m_claimed)
        return;
    const QPointF pos = e.scenePosition();
    if (QLineF(m_pressPos, pos).length() > kTapSlop) {
        m_movedTooFar = true;
        m_longPress->stop();
    }
    if (!m_panning) {
        m_panning = true;
        emit panStarted(m_pressPos);
    }
    emit panUpdated(pos, e.modifiers());
}

void KnobGesture::release()
{
    if (!m_down)
        return;
    m_longPress->stop();
    const bool wasTap = !m_claimed && !m_movedTooFar;
    const bool panned = m_panning && !m_claimed;
    m_down = false;
    m_panning = false;
    m_lastWasTap = wasTap;
    if (wasTap) {
        m_tapPos = m_pressPos;
        m_tap->start(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()), false);
    }
    if (panned)
        emit panEnded();
}

void KnobGesture::doubleClick(const QMouseEvent& e)
{
    // Qt sends this in place of the second press (press, release,
    // double-click, release), so it begins that press; a platform that sends
    // a press first has begun it already. It only counts when the first
    // press was a clean tap.
    if (!m_down)
        press(e);
    if (m_claimed || !m_lastWasTap || m_movedTooFar)
        return;
    claimPress();
    m_lastWasTap = false;
    emit doubleTapped();
}

void KnobGesture::onLongPressTimeout()
{
    if (!m_down || m_claimed || m_movedTooFar)
        return;
    claimPress();
    emit longPressed();
}

void KnobGesture::claimPress()
{
    m_longPress->stop();
    const bool panned = m_panning;
    m_panning = false;
    m_claimed = true;
    if (panned)
        emit panEnded();
}

void KnobGesture::forgetPress()
{
    // Nothing to stop before the first press made the timers.
    if (m_longPress) {
        m_longPress->stop();
        m_tap->stop();
    }
    m_down = false;
    m_panning = false;
    m_claimed = false;
    m_lastWasTap = false;
}

} // namespace velto
