#pragma once

#include "app/controls/inputs/osc_switch.h"

namespace velto {

// A register switch of the glitch card: its label over a bold "ON" (red) or
// "OFF" box. Only a tap on the box counts.
class GlitchToggle : public OscSwitch {
    Q_OBJECT
public:
    explicit GlitchToggle(QString label, QWidget* parent = nullptr);

    // The box, in the toggle's own coordinates.
    QRectF boxRect() const;

    QSize sizeHint() const override;

protected:
    QRectF tapArea() const override { return boxRect(); }
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velto
