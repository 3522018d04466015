/*
 * Shows a switch with the text "On" that can be used in one sync mode and is greyed otherwise.
 * Messages on two addresses, and at construction the registry's stored values, go through the take
 * functions, which just store state; refresh() then brings the checkbox, text and veil into line
 * with it. A take function must therefore be followed by refresh().
 */
#include "app/system/adc/return_tbc_toggle.h"

#include "app/controls/inputs/osc_checkbox.h"
#include "app/link/osc_registry.h"

#include <QHBoxLayout>

namespace velto {
namespace {

const QString kSyncMode = QStringLiteral("/sync_mode");
const QString kEnabled = QStringLiteral("/return/tbc/enabled");
constexpr double kTbcCheckboxSize = 22;
constexpr int kTbcGap = 8;

} // namespace

ReturnTbcToggle::ReturnTbcToggle(QWidget* parent)
    : AdcPanel(parent)
{
    OscCheckboxConfig config;
    config.value = m_enabled;
    config.size = kTbcCheckboxSize;
    // The panel listens and sends for the checkbox itself, so the box gets no binding of its own.
    config.oscBindEnabled = false;
    config.onChanged = [this](bool on) {
        // The echo sets the state through the listener.
        send(kEnabled, OscArgs{on});
    };
    m_box = new OscCheckbox(config);
    m_text = new AdcText(QStringLiteral("On"), AdcText::Style::fixed14);

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kTbcGap);
    layout->addWidget(m_box);
    layout->addWidget(m_text);
    layout->addStretch(1);
    // Made after the box and text have joined the row, so that it lies above them.
    m_fade = new AdcVeil(row);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(row);

    const OscParamMap& params = OscRegistry::instance().allParams();
    listen(kSyncMode, OscListener([this](const OscArgs& args) {
        takeSyncMode(args);
        refresh();
    }));
    listen(kEnabled, OscListener([this](const OscArgs& args) {
        takeEnabled(args);
        refresh();
    }));
    // Only this panel starts from what the registry already holds.
    if (const OscParam* p = params.find(kSyncMode))
        takeSyncMode(p->value());
    if (const OscParam* p = params.find(kEnabled))
        takeEnabled(p->value());
    // Needed even when the registry holds neither address: the sync mode is then empty, which is
    // not editable, and the switch must start greyed.
    refresh();
}

void ReturnTbcToggle::takeSyncMode(const OscArgs& args)
{
    // Lower case because isEditable() compares with "component"; "Component" from the device
    // matches too. An empty message keeps the last mode.
    if (!args.isEmpty())
        m_syncMode = args.first().toText().toLower();
}

void ReturnTbcToggle::takeEnabled(const OscArgs& args)
{
    // Only the boolean true is on; an integer 1 is not.
    if (!args.isEmpty())
        m_enabled = args.first().isBool() && args.first().toBool();
}

double ReturnTbcToggle::opacity() const
{
    return m_fade->opacity();
}

void ReturnTbcToggle::refresh()
{
    const bool editable = isEditable();
    // Starting from the box's current config keeps its size and callback; just readOnly changes.
    OscCheckboxConfig config = m_box->config();
    config.readOnly = !editable;
    m_box->setConfig(config);
    showChecked(m_box, m_enabled);
    m_text->setGrey(!editable);
    m_fade->setOpacity(editable ? 1.0 : kReadOnlyOpacity);
}

} // namespace velto
