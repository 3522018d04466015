#pragma once

#include "app/formats/osc_types.h"
#include "app/link/frame_gate.h"
#include "app/link/osc_subscription.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace velto {

class ColorWheelArc;
class OscBinding;

// The wheel and arc of one grade zone: the wheel shifts the zone's colour
// ("<base>/shift_x", "<base>/shift_y", a point in the unit disk, y down),
// the arc lifts its level ("<base>/lift", -1 to 1). Changes go out as
// float32 at once; values arriving later on the three addresses move it,
// except while the user drags and for the binding's quiet time after.
class GradeWheel : public QWidget {
    Q_OBJECT
public:
    GradeWheel(QString base, double side, QWidget* parent = nullptr);
    ~GradeWheel() override;

    const QString& base() const { return m_base; }
    void setSide(double side);
    double side() const;
    ColorWheelArc* control() const { return m_arc; }
    // Sends the three values and holds them off during a drag.
    OscBinding* binding() const { return m_sender; }

    QString addressOf(const QString& parameter) const { return m_base + QLatin1Char('/') + parameter; }
    // One real to "<base>/<parameter>", queued, with its local echo.
    void sendValue(const QString& parameter, double value);

    // Values on the three addresses. Only a finite number as the first
    // argument is taken; anything else is an error and moves nothing.
    OscStatus onShiftX(const OscArgs& args);
    OscStatus onShiftY(const OscArgs& args);
    OscStatus onLift(const OscArgs& args);

private:
    void listen(const QString& parameter, OscStatus (GradeWheel::*handler)(const OscArgs&));
    void sendWheel(QPointF position);
    void sendLift(double arcValue);

    QString m_base;
    ColorWheelArc* m_arc;
    OscBinding* m_sender;
    // Before the listeners, which hold values in it.
    FrameGate m_frame{this};
    OscSubscriptions m_listening;
};

} // namespace velto
