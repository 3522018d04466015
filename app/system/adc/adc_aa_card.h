#pragma once

#include "app/system/adc/adc_panel.h"

#include <array>

namespace velto {

// "ADC Anti-Alias Filter": the filter switch ("/adv/aa/enable", 15 or 0)
// and its cutoff, one of 16 frequencies, sent as its index 0 … 15
// ("/adv/aa/bandwidth"). Each step between two cutoffs takes an equal share
// of the knob's travel.
class AdcAaCard : public AdcPanel {
    Q_OBJECT
public:
    static constexpr std::array<int, 16> kCutoffsMHz{10, 12, 14, 16, 27, 32, 36, 41,
                                                     59, 69, 80, 91, 95, 109, 126, 145};

    explicit AdcAaCard(QWidget* parent = nullptr);

    // The index of the cutoff nearest `mhz`; of two equally near, the lower.
    [[nodiscard]] static int indexForCutoff(double mhz);
    // The knob's mapping: segment k runs from k/15 to (k+1)/15 of the
    // travel, cutoff k to cutoff k + 1.
    [[nodiscard]] static const std::vector<MappingSegment>& cutoffSegments();

    bool aaEnabled() const { return m_enabled; }
    int bandwidthIndex() const { return m_index; }
    OscCheckbox* enableCheckbox() const { return m_box; }
    OscRotaryKnob* cutoffKnob() const { return m_knob; }

private:
    bool m_enabled = false;
    int m_index = 0;
    OscCheckbox* m_box;
    OscRotaryKnob* m_knob;
};

} // namespace velto
