/*
 * Shows the AGC switch and three gain knobs, and passes changes to and from the device. Gains are
 * kept here in knob units and doubled only on the wire, so sendGains multiplies by 2 and the
 * listener divides by 2. m_enabled decides how strongly the veil over the knobs fades them.
 */
#include "app/system/adc/adc_agc_card.h"

#include "app/controls/inputs/osc_checkbox.h"
#include "app/system/adc/adc_fit_row.h"

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

const QString kAgcEnable = QStringLiteral("/adv/agc/enable");
const QString kGain = QStringLiteral("/adv/agc/gain");

// Infinity and NaN both become 0, so positive infinity does not end up at the maximum.
double clampGain(double v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, AdcAgcCard::kMaxGain) : 0.0;
}

} // namespace

AdcAgcCard::AdcAgcCard(QWidget* parent)
    : AdcPanel(parent)
{
    m_box = makeCheckbox(m_enabled, [this](bool on) {
        m_enabled = on;
        refreshDimming();
        send(kAgcEnable, OscArgs{on ? 1 : 0});
    });
    const QString labels[] = {QStringLiteral("A·G"), QStringLiteral("B·B"), QStringLiteral("C·R")};
    QList<QWidget*> knobs;
    for (int i = 0; i < 3; ++i) {
        m_knobs[std::size_t(i)] = makeKnob({.label = labels[i],
                                            .min = 0,
                                            .max = kMaxGain,
                                            .value = m_gains[std::size_t(i)],
                                            .defaultValue = 1.0,
                                            .format = QStringLiteral("%.2f"),
                                            .onChanged = [this, i](double v) {
                                                m_gains[std::size_t(i)] = clampGain(v);
                                                // One message carries all three gains, so turning
                                                // one knob also sends the current values of the
                                                // other two.
                                                sendGains();
                                            }});
        knobs << m_knobs[std::size_t(i)];
    }
    auto* agc = new QWidget;
    new AdcFitRow(agc, {new AdcText(QStringLiteral("AGC"), AdcText::Style::label), m_box}, {0.5});
    auto* gains = new QWidget;
    new AdcFitRow(gains, knobs, {1.0, 1.0});
    // Created after the row has taken the knobs, so the veil is raised above them.
    m_dim = new AdcVeil(gains);
    new AdcFitRow(this, {agc, gains}, {1.5});
    // The AGC starts as on, so the knobs are dimmed before any message arrives.
    refreshDimming();

    listenWhole(kAgcEnable, [this](int v) {
        m_enabled = v != 0;
        showChecked(m_box, m_enabled);
        refreshDimming();
    });
    listen(kGain, OscListener([this](const OscArgs& args) {
        if (args.size() < 3)
            return;
        // Values are collected here first, so an unreadable third argument leaves all gains and
        // knobs as they were.
        std::array<double, 3> received{};
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> v = adc::number(args[i]);
            if (!v)
                return;
            // Halved before clamping: 3 on the wire gives a gain of 1.5, and 5 gives 2.5, which is
            // cut to 2.
            received[std::size_t(i)] = clampGain(*v / 2);
        }
        m_gains = received;
        for (int i = 0; i < 3; ++i)
            m_knobs[std::size_t(i)]->setValue(m_gains[std::size_t(i)], false);
    }));
}

double AdcAgcCard::gainOpacity() const
{
    return m_dim->opacity();
}

void AdcAgcCard::refreshDimming()
{
    m_dim->setOpacity(m_enabled ? kDimmed : 1.0);
}

void AdcAgcCard::sendGains()
{
    send(kGain, OscArgs{float(m_gains[0] * 2), float(m_gains[1] * 2), float(m_gains[2] * 2)});
}

} // namespace velto
