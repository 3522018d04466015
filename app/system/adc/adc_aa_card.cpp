/*
 * Offers a filter switch and a cutoff knob, and keeps both in step with the device. The knob works
 * in MHz while the wire carries an index, so indexForCutoff translates on the way out and
 * kCutoffsMHz on the way in. m_index is the state both directions share.
 */
#include "app/system/adc/adc_aa_card.h"

#include "app/controls/inputs/osc_checkbox.h"
#include "app/system/adc/adc_fit_row.h"

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

const QString kAaEnable = QStringLiteral("/adv/aa/enable");
const QString kBandwidth = QStringLiteral("/adv/aa/bandwidth");
constexpr int kOn = 15;
constexpr int kLast = int(AdcAaCard::kCutoffsMHz.size()) - 1;

} // namespace

// The strict comparison keeps the earlier cutoff on a tie: 93 lies 2 from both 91 and 95 and gives
// index 11. Values outside the table give the nearest end, and NaN gives 0 because no comparison
// with it holds.
int AdcAaCard::indexForCutoff(double mhz)
{
    double best = std::abs(mhz - kCutoffsMHz[0]);
    int result = 0;
    for (int k = 1; k <= kLast; ++k) {
        const double d = std::abs(mhz - kCutoffsMHz[std::size_t(k)]);
        if (d < best) {
            best = d;
            result = k;
        }
    }
    return result;
}

const std::vector<MappingSegment>& AdcAaCard::cutoffSegments()
{
    static const std::vector<MappingSegment> segments = [] {
        std::vector<MappingSegment> out;
        for (int k = 0; k < kLast; ++k) {
            out.push_back(MappingSegment{double(k) / kLast, double(k + 1) / kLast,
                                         double(kCutoffsMHz[std::size_t(k)]),
                                         double(kCutoffsMHz[std::size_t(k + 1)])});
        }
        return out;
    }();
    return segments;
}

AdcAaCard::AdcAaCard(QWidget* parent)
    : AdcPanel(parent)
{
    m_box = makeCheckbox(false, [this](bool on) {
        m_enabled = on;
        send(kAaEnable, OscArgs{on ? kOn : 0});
    });
    std::vector<double> allowed(kCutoffsMHz.begin(), kCutoffsMHz.end());
    m_knob = makeKnob({.label = QStringLiteral("Cutoff MHz"),
                       .min = double(kCutoffsMHz.front()),
                       .max = double(kCutoffsMHz.back()),
                       .value = double(kCutoffsMHz[std::size_t(m_index)]),
                       .defaultValue = double(kCutoffsMHz.front()),
                       .format = QStringLiteral("%.0f"),
                       .shownAddress = kBandwidth,
                       .allowedValues = allowed,
                       .segments = cutoffSegments(),
                       .onChanged = [this](double v) {
                           const int index = indexForCutoff(v);
                           // Movement that stays nearest the same cutoff sends nothing.
                           if (index == m_index)
                               return;
                           m_index = index;
                           send(kBandwidth, OscArgs{index});
                       }});
    new AdcFitRow(this, {new AdcText(QStringLiteral("Enable"), AdcText::Style::label), m_box, m_knob}, {0.5, 1.5});

    listenWhole(kAaEnable, [this](int v) {
        // Any value but 0 counts as on, not just the 15 this card sends.
        m_enabled = v != 0;
        showChecked(m_box, m_enabled);
    });
    listenWhole(kBandwidth, [this](int v) {
        // Clamping keeps the table lookup below in range: an index of 20 becomes 15.
        m_index = std::clamp(v, 0, kLast);
        m_knob->setValue(kCutoffsMHz[std::size_t(m_index)], false);
    });
}

} // namespace velto
