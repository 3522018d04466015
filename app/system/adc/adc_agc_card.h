#pragma once

#include "app/system/adc/adc_panel.h"

#include <array>

namespace velto {

// "Input Gain (AGC)": automatic gain control ("/adv/agc/enable", 1 or 0)
// and the three channel gains, 0 … 2 each, sent doubled as 3 × float32 on
// "/adv/agc/gain". The gain knobs are dimmed while the AGC is on, but stay
// usable.
class AdcAgcCard : public AdcPanel {
    Q_OBJECT
public:
    static constexpr double kMaxGain = 2;
    static constexpr double kDimmed = 0.4;

    explicit AdcAgcCard(QWidget* parent = nullptr);

    bool agcEnabled() const { return m_enabled; }
    const std::array<double, 3>& gains() const { return m_gains; }
    const std::array<OscRotaryKnob*, 3>& gainKnobs() const { return m_knobs; }
    OscCheckbox* agcCheckbox() const { return m_box; }
    // The opacity the gain knobs are drawn at.
    double gainOpacity() const;

private:
    void sendGains();
    void refreshDimming();

    bool m_enabled = true;
    std::array<double, 3> m_gains{1.0, 1.0, 1.0};
    std::array<OscRotaryKnob*, 3> m_knobs{};
    OscCheckbox* m_box;
    AdcVeil* m_dim = nullptr;
};

} // namespace velto
