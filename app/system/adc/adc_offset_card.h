#pragma once

#include "app/system/adc/adc_panel.h"

namespace velto {

// "Offset": the horizontal and vertical offsets of the capture, −50 … 50
// each, on "/adv/h_offset" and "/adv/v_offset".
class AdcOffsetCard : public AdcPanel {
    Q_OBJECT
public:
    static constexpr int kLimit = 50;

    explicit AdcOffsetCard(QWidget* parent = nullptr);

    int hOffset() const { return m_values[0]; }
    int vOffset() const { return m_values[1]; }
    OscRotaryKnob* hKnob() const { return m_knobs[0]; }
    OscRotaryKnob* vKnob() const { return m_knobs[1]; }

private:
    void onKnobChanged(int index, double value);
    void onDeviceValue(int index, int value);

    int m_values[2] = {0, 0};
    OscRotaryKnob* m_knobs[2] = {nullptr, nullptr};
};

} // namespace velto
