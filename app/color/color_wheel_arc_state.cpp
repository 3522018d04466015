/*
 * Turns pointer positions in a square into a wheel position or an arc value, for one pointer at a
 * time. A press picks the target by its distance from the centre and keeps it for the whole drag;
 * moves then recompute that target's value until release or cancel. While a drag is on, the
 * owner's setters are refused, whereas reset writes regardless.
 */
#include "app/color/color_wheel_arc_state.h"

#include "app/color/wheel_arc_painting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velto {

ColorWheelArcState::ColorWheelArcState(double wheelX, double wheelY, double arcValue)
    : m_wheelX(wheelX), m_wheelY(wheelY), m_arcValue(arcValue)
{
}

double ColorWheelArcState::arcValueAt(QPointF offset)
{
    constexpr double kTwoPi = 2 * std::numbers::pi;
    // With y down, atan2 grows clockwise on screen, so the value rises clockwise from the arc's
    // start.
    double a = std::atan2(offset.y(), offset.x()) - wheel_arc::kStart;
    if (a < 0)
        a += kTwoPi;
    // A tiny negative angle plus a full turn can round to exactly a full turn, which belongs at 0,
    // not in the gap.
    if (a >= kTwoPi)
        a -= kTwoPi;
    if (a > wheel_arc::kSweep) {
        // In the gap; its middle is straight down, so the side of the
        // vertical decides which end is nearer, exactly, without leaning on
        // the rounding of the angle arithmetic above.
        a = offset.x() > 0 ? wheel_arc::kSweep : 0;
    }
    return std::clamp(a / wheel_arc::kSweep, 0.0, 1.0);
}

QPointF ColorWheelArcState::wheelPositionAt(QPointF offset, double wheelRadius)
{
    // A square too small for a wheel has only its centre.
    if (!(wheelRadius > 0))
        return {0, 0};
    QPointF p = offset / wheelRadius;
    const double len = std::hypot(p.x(), p.y());
    if (len > 1)
        p /= len;
    return p;
}

ColorWheelArcState::Change ColorWheelArcState::press(int pointer, QPointF position, double side)
{
    if (m_pointer)
        return Change::none;
    m_pointer = pointer;
    const QPointF d = position - QPointF(side / 2, side / 2);
    // At side 200 the wheel radius is 89, so a press 89 px out still takes the wheel and one at 90
    // the arc. The mode has to be set before apply, which branches on it.
    m_mode = std::hypot(d.x(), d.y()) > wheelRadius(side) ? WheelArcDragMode::arc : WheelArcDragMode::wheel;
    return apply(position, side);
}

ColorWheelArcState::Change ColorWheelArcState::move(int pointer, QPointF position, double side)
{
    if (m_pointer != pointer)
        return Change::none;
    return apply(position, side);
}

bool ColorWheelArcState::release(int pointer)
{
    if (!m_pointer || m_pointer != pointer)
        return false;
    cancel();
    return true;
}

void ColorWheelArcState::cancel()
{
    // Pointer and mode are cleared together, as press tests the pointer and the setters test the
    // mode. The values stay.
    m_pointer.reset();
    m_mode = WheelArcDragMode::none;
}

ColorWheelArcState::Change ColorWheelArcState::apply(QPointF position, double side)
{
    const QPointF d = position - QPointF(side / 2, side / 2);
    switch (m_mode) {
    case WheelArcDragMode::arc:
        m_arcValue = arcValueAt(d);
        return Change::arc;
    case WheelArcDragMode::wheel: {
        const QPointF p = wheelPositionAt(d, wheelRadius(side));
        m_wheelX = p.x();
        m_wheelY = p.y();
        return Change::wheel;
    }
    case WheelArcDragMode::none:
        break;
    }
    return Change::none;
}

bool ColorWheelArcState::setWheelPosition(double x, double y)
{
    // The value shown already changes nothing, so nothing is repainted.
    if (isDragging() || (x == m_wheelX && y == m_wheelY))
        return false;
    m_wheelX = x;
    m_wheelY = y;
    return true;
}

bool ColorWheelArcState::setArcValue(double value)
{
    if (isDragging() || value == m_arcValue)
        return false;
    m_arcValue = value;
    return true;
}

bool ColorWheelArcState::setPosition(double x, double y, double arcValue)
{
    if (isDragging() || (x == m_wheelX && y == m_wheelY && arcValue == m_arcValue))
        return false;
    m_wheelX = x;
    m_wheelY = y;
    m_arcValue = arcValue;
    return true;
}

// Leaves pointer and mode alone, so during a drag the next move overwrites the dragged value
// again.
void ColorWheelArcState::reset(double wheelX, double wheelY, double arcValue)
{
    m_wheelX = wheelX;
    m_wheelY = wheelY;
    m_arcValue = arcValue;
}

} // namespace velto
