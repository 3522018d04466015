#pragma once

#include "app/system/adc/adc_panel.h"

namespace velto {

// "LLC Phase": the line-locked clock's DLL switch ("/adv/dll", 1 or 0) and
// its phase, 0 … 63 ("/adv/phase").
class AdcPhaseCard : public AdcPanel {
    Q_OBJECT
public:
    static constexpr int kMaxPhase = 63;

    explicit AdcPhaseCard(QWidget* parent = nullptr);

    bool dllEnabled() const { return m_dll; }
    int phase() const { return m_phase; }
    OscCheckbox* dllCheckbox() const { return m_dllBox; }
    OscRotaryKnob* phaseKnob() const { return m_knob; }

private:
    bool m_dll = false;
    int m_phase = 0;
    OscCheckbox* m_dllBox;
    OscRotaryKnob* m_knob;
};

} // namespace velto
