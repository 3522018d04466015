/*
 * Shows an on/off switch beside a whole-number knob and keeps both in step with the device. A user
 * change is stored and sent from the control's callback, and the local echo of that send comes
 * back through the listeners registered at the end of the constructor. Device messages take the
 * same listeners, which store the value first and then show it.
 */
#include "app/system/adc/adc_phase_card.h"

#include "app/controls/inputs/osc_checkbox.h"
#include "app/system/adc/adc_fit_row.h"

#include <QVBoxLayout>

#include <algorithm>

namespace velto {
namespace {

const QString kDll = QStringLiteral("/adv/dll");
const QString kPhase = QStringLiteral("/adv/phase");

} // namespace

AdcPhaseCard::AdcPhaseCard(QWidget* parent)
    : AdcPanel(parent)
{
    m_dllBox = makeCheckbox(false, [this](bool on) {
        m_dll = on;
        send(kDll, OscArgs{on ? 1 : 0});
    });
    m_knob = makeKnob({.label = QStringLiteral("Phase"),
                       .min = 0,
                       .max = kMaxPhase,
                       .defaultValue = 0.0,
                       .format = QStringLiteral("%.0f"),
                       .integer = true,
                       .shownAddress = kPhase,
                       .onChanged = [this](double v) {
                           // The knob reports a double; it is made a whole number here so that the
                           // held phase and the sent argument are the same int.
                           m_phase = adc::roundedInto(v, 0, kMaxPhase);
                           send(kPhase, OscArgs{m_phase});
                       }});
    // The switch over its caption, 0.2u apart (u = 12 on a 1200-wide page).
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(m_dllBox, 0, Qt::AlignHCenter);
    stack->addWidget(new AdcText(QStringLiteral("DLL"), AdcText::Style::caption), 0, Qt::AlignHCenter);
    new AdcFitRow(this, {column, m_knob}, {1.0});

    listenWhole(kDll, [this](int v) {
        // Any number other than 0 switches it on, so a 2 from the device counts as on.
        m_dll = v != 0;
        showChecked(m_dllBox, m_dll);
    });
    listenWhole(kPhase, [this](int v) {
        // Out-of-range device values are held at the nearer end: 70 becomes 63 and -5 becomes 0.
        m_phase = std::clamp(v, 0, kMaxPhase);
        m_knob->setValue(m_phase, false);
    });
}

} // namespace velto
