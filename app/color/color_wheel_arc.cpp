#include "app/color/color_wheel_arc.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velto {
namespace {

// Qt's mouse events carry one pointer; its buttons tell presses apart.
int pointerOf(const QMouseEvent& e) { return int(e.button()); }

} // namespace

ColorWheelArc::ColorWheelArc(ColorWheelArcConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_state(m_config.initialWheelX, m_config.initialWheelY, m_config.initialArcValue)
{
    applySide();
}

void ColorWheelArc::setConfig(ColorWheelArcConfig config)
{
    m_config = std::move(config);
    applySide();
    update();
}

void ColorWheelArc::applySide()
{
    const int px = std::isfinite(m_config.side) && m_config.side > 0 ? int(std::ceil(m_config.side)) : 0;
    setFixedSize(px, px);
}

QSize ColorWheelArc::sizeHint() const { return size(); }

void ColorWheelArc::setWheelPosition(double x, double y)
{
    if (m_state.setWheelPosition(x, y))
        update();
}

void ColorWheelArc::setArcValue(double value)
{
    if (m_state.setArcValue(value))
        update();
}

void ColorWheelArc::setPosition(double x, double y, double arcValue)
{
    if (m_state.setPosition(x, y, arcValue))
        update();
}

void ColorWheelArc::report(ColorWheelArcState::Change change)
{
    if (change == ColorWheelArcState::Change::none)
        return;
    update();
    if (change == ColorWheelArcState::Change::wheel)
        emit wheelChanged(m_state.wheelPosition());
    else
        emit arcChanged(m_state.arcValue());
}

void ColorWheelArc::paintEvent(QPaintEvent*)
{
    if (!m_config.painterBuilder)
        return;
    const double s = m_config.side;
    const ColorWheelArcPainter painter = m_config.painterBuilder(
        {m_state.wheelX(), m_state.wheelY(), m_state.arcValue(), ColorWheelArcState::wheelRadius(s),
         QPointF(s / 2, s / 2)});
    if (!painter)
        return;
    QPainter p(this);
    painter(p, QSizeF(s, s));
}

// Every press is taken, so an enclosing scroll area never starts a drag of
// its own from inside the control.
void ColorWheelArc::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    press(*event);
}

void ColorWheelArc::press(QMouseEvent& event)
{
    // A press while another pointer drags starts nothing.
    if (m_state.isDragging())
        return;
    emit gestureStarted();
    report(m_state.press(pointerOf(event), event.position(), m_config.side));
}

void ColorWheelArc::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const std::optional<int> active = m_state.activePointer();
    if (!active || !(event->buttons() & Qt::MouseButton(*active)))
        return;
    report(m_state.move(*active, event->position(), m_config.side));
}

void ColorWheelArc::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (m_state.release(pointerOf(*event))) {
        update();
        emit gestureEnded();
    }
}

// Widgets get press, release, double-click, release: the double-click
// stands in for the second press, so it is handled as one first (the
// control follows the tap), then returns to the initial values. The
// double tap takes the rest of that press: no drag follows it.
void ColorWheelArc::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    const int pointer = pointerOf(*event);
    const std::optional<int> active = m_state.activePointer();
    if (active && *active != pointer)
        return;
    if (!active)
        press(*event);
    m_state.cancel();
    m_state.reset(m_config.initialWheelX, m_config.initialWheelY, m_config.initialArcValue);
    update();
    emit wheelChanged(m_state.wheelPosition());
    emit arcChanged(m_state.arcValue());
    emit doubleTapped();
    emit gestureEnded();
}

// A hidden control gets no release; its drag must not outlive it.
void ColorWheelArc::hideEvent(QHideEvent* event)
{
    if (m_state.isDragging()) {
        m_state.cancel();
        update();
        emit gestureEnded();
    }
    QWidget::hideEvent(event);
}

} // namespace velto
