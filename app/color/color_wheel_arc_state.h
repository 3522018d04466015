#pragma once

#include <QPointF>

#include <optional>

namespace velto {

enum class WheelArcDragMode { none, wheel, arc };

// What the wheel-and-arc control holds and how pointers move it, without a
// widget: a wheel position in the unit disk (y down, in wheel radii) and an
// arc value from 0 to 1, and the one pointer that is dragging either.
class ColorWheelArcState {
public:
    // The wheel disk ends 11 px inside the square's inscribed circle; a
    // press farther out than that takes the arc.
    static constexpr double kWheelInset = 11;

    enum class Change { none, wheel, arc };

    ColorWheelArcState(double wheelX, double wheelY, double arcValue);

    [[nodiscard]] static double wheelRadius(double side) { return side / 2 - kWheelInset; }
    // The arc value for an offset from the centre; the half of the bottom
    // gap next to each end snaps to that end.
    [[nodiscard]] static double arcValueAt(QPointF offset);
    // The wheel position for an offset from the centre, pulled onto the rim
    // when it lies beyond.
    [[nodiscard]] static QPointF wheelPositionAt(QPointF offset, double wheelRadius);

    double wheelX() const { return m_wheelX; }
    double wheelY() const { return m_wheelY; }
    QPointF wheelPosition() const { return {m_wheelX, m_wheelY}; }
    double arcValue() const { return m_arcValue; }
    WheelArcDragMode dragMode() const { return m_mode; }
    std::optional<int> activePointer() const { return m_pointer; }
    bool isDragging() const { return m_mode != WheelArcDragMode::none; }

    // Pointer events, positions in the square of `side`. A press while
    // another pointer drags, and events of other pointers, change nothing.
    Change press(int pointer, QPointF position, double side);
    Change move(int pointer, QPointF position, double side);
    // True when this ended the drag.
    bool release(int pointer);
    void cancel();

    // Moves from the owner; dropped (false) while a drag is active, so
    // echoes cannot pull the control from under the pointer.
    bool setWheelPosition(double x, double y);
    bool setArcValue(double value);
    bool setPosition(double x, double y, double arcValue);

    // The double tap's return to the initial values, whatever the mode.
    void reset(double wheelX, double wheelY, double arcValue);

private:
    Change apply(QPointF position, double side);

    double m_wheelX;
    double m_wheelY;
    double m_arcValue;
    std::optional<int> m_pointer;
    WheelArcDragMode m_mode = WheelArcDragMode::none;
};

} // namespace velto
