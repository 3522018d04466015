#pragma once

#include "app/color/color_wheel_arc_state.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>

class QPainter;

namespace velto {

// What the owner's painter is built from on every paint.
struct ColorWheelArcPaintValues {
    double wheelX = 0;
    double wheelY = 0;
    double arcValue = 0;
    double wheelRadius = 0;
    QPointF center;
};

// Paints the control over its side x side area.
using ColorWheelArcPainter = std::function<void(QPainter&, const QSizeF&)>;

struct ColorWheelArcConfig {
    double side = 200;
    // Where the control starts, and where a double tap returns it.
    double initialWheelX = 0;
    double initialWheelY = 0;
    double initialArcValue = 0;
    std::function<ColorWheelArcPainter(const ColorWheelArcPaintValues&)> painterBuilder;
};

// A square control with a wheel disk (a position in the unit disk, y down)
// inside a 270-degree arc ring (a value from 0 to 1). Pointer changes and
// double taps are reported through the signals; the owner's own moves
// through the setters report nothing, and are dropped during a drag. A
// drag, and a double tap, lie between gestureStarted and gestureEnded, so
// an owner's binding holds device values off meanwhile.
class ColorWheelArc : public QWidget {
    Q_OBJECT
public:
    explicit ColorWheelArc(ColorWheelArcConfig config, QWidget* parent = nullptr);

    // A new configuration keeps the current values; only a double tap uses
    // its initial values.
    void setConfig(ColorWheelArcConfig config);
    const ColorWheelArcConfig& config() const { return m_config; }

    const ColorWheelArcState& state() const { return m_state; }
    WheelArcDragMode dragMode() const { return m_state.dragMode(); }

    void setWheelPosition(double x, double y);
    void setArcValue(double value);
    void setPosition(double x, double y, double arcValue);

    QSize sizeHint() const override;

signals:
    void wheelChanged(QPointF position);
    void arcChanged(double value);
    void doubleTapped();
    // Before the press's first change; after the release, the cancel or
    // the double tap's last report.
    void gestureStarted();
    void gestureEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void report(ColorWheelArcState::Change change);
    void press(QMouseEvent& event);
    void applySide();

    ColorWheelArcConfig m_config;
    ColorWheelArcState m_state;
};

} // namespace velto
