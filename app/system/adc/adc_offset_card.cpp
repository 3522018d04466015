/*
 * Ties two whole-number knobs to their addresses, with index 0 for H and 1 for V throughout. Knob
 * movement goes through onKnobChanged to the device, and device messages come back through
 * onDeviceValue.
 */
#include "app/system/adc/adc_offset_card.h"

#include "app/system/adc/adc_fit_row.h"

#include <algorithm>

namespace velto {
namespace {

const QString kAddresses[] = {QStringLiteral("/adv/h_offset"), QStringLiteral("/adv/v_offset")};

} // namespace

AdcOffsetCard::AdcOffsetCard(QWidget* parent)
    : AdcPanel(parent)
{
    const QString labels[] = {QStringLiteral("H"), QStringLiteral("V")};
    for (int i = 0; i < 2; ++i) {
        m_knobs[i] = makeKnob({.label = labels[i],
                               .min = -kLimit,
                               .max = kLimit,
                               .defaultValue = 0.0,
                               .format = QStringLiteral("%.0f"),
                               .integer = true,
                               .bipolar = true,
                               .shownAddress = kAddresses[i],
                               .onChanged = [this, i](double v) { onKnobChanged(i, v); }});
        listenWhole(kAddresses[i], [this, i](int v) { onDeviceValue(i, v); });
    }
    new AdcFitRow(this, {m_knobs[0], m_knobs[1]}, {1.5});
}

void AdcOffsetCard::onKnobChanged(int index, double value)
{
    // Stored before sending, so the message and the getters give the same whole number: 12.6
    // becomes 13.
    m_values[index] = adc::roundedInto(value, -kLimit, kLimit);
    send(kAddresses[index], OscArgs{m_values[index]});
}

void AdcOffsetCard::onDeviceValue(int index, int value)
{
    // A device value past the limit is shown and stored as the limit, 80 as 50, and is not sent
    // back from here.
    m_values[index] = std::clamp(value, -kLimit, kLimit);
    m_knobs[index]->setValue(m_values[index], false);
}

} // namespace velto
