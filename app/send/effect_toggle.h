#pragma once

#include "app/controls/inputs/osc_switch.h"

namespace velto {

// The on/off switch of the send effects: its label above a pill that reads
// "ON" on red or "OFF" on dark.
class EffectToggle : public OscSwitch {
    Q_OBJECT
public:
    explicit EffectToggle(QString label, QWidget* parent = nullptr);

    // The pill, in the toggle's own coordinates.
    QRectF pillRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velto
