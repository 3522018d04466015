/*
 * Edits the device's network settings and sends them when Apply is pressed. Changes come from the
 * user or from OSC listeners, and both lead to refresh(), which brings the DHCP box, the enabled
 * fields and the error lines in step with m_dhcp and m_submitted. apply() turns the error display
 * on, stops on an invalid form or a missing connection, then sends the values and reports the
 * count in the bottom bar. Editing alone sends nothing.
 */
#include "app/system/setup/network_setup_section.h"

#include "app/controls/card/card_content_holder.h"
#include "app/controls/common/app_button.h"
#include "app/controls/common/palette.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/controls/inputs/osc_checkbox.h"
#include "app/controls/layout/card_body.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/discovery_defaults.h"
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"
#include "app/system/setup/network_field.h"
#include "app/system/setup/network_validation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto {
namespace {

using Method = void (NetworkSetupSection::*)(const OscArgs&);

} // namespace

NetworkSetupSection::NetworkSetupSection(QWidget* parent)
    : LabeledCard(QStringLiteral("Network Setup"), cardContentHolder(), {}, parent)
{
    setObjectName(QStringLiteral("NetworkSetupSection"));
    // Every address is absolute; the binding only carries the sends.
    OscBindingOptions sendOnly;
    sendOnly.flow = OscFlow::send;
    sendOnly.bindEnabled = false;
    m_binding = new OscBinding(this, {}, sendOnly);
    // The positions are fixed: 0 hostname, 1 IP address, 2 netmask, 3 router. The accessors, the
    // listeners, validate() and apply() all rely on them, so a new field must not shift them.
    m_fields[0] = new NetworkField({.label = QStringLiteral("Hostname"), .allowed = netcheck::hostnameAllowed});
    m_fields[1] = new NetworkField(
        {.label = QStringLiteral("IP Address"), .allowed = netcheck::ipv4Allowed, .numeric = true});
    m_fields[2] =
        new NetworkField({.label = QStringLiteral("Netmask"), .allowed = netcheck::ipv4Allowed, .numeric = true});
    m_fields[3] =
        new NetworkField({.label = QStringLiteral("Router"), .allowed = netcheck::ipv4Allowed, .numeric = true});
    // Starting texts, which values seeded from the registry may replace further down.
    m_fields[0]->setText(kDefaultDeviceHostName);
    m_fields[1]->setText(QStringLiteral("192.168.2.75"));
    m_fields[2]->setText(QStringLiteral("255.255.0.0"));
    m_fields[3]->setText(QStringLiteral("192.168.2.1"));

    // The box reports to setDhcp() and has its own OSC binding turned off, so ticking it changes
    // only the form until Apply is pressed.
    m_dhcpBox = new OscCheckbox({.value = m_dhcp,
                                 .size = 22,
                                 .onChanged = [this](bool on) { setDhcp(on); },
                                 .oscBindEnabled = false});
    auto* dhcpLabel = new QLabel(QStringLiteral("DHCP"));
    dhcpLabel->setStyleSheet(QStringLiteral("color: %1;").arg(palette::styleName(palette::kFieldText)));
    auto* dhcpRow = new QWidget;
    auto* dl = new QHBoxLayout(dhcpRow);
    dl->setContentsMargins(0, 4, 0, 8);
    dl->setSpacing(10);
    dl->addWidget(m_dhcpBox);
    dl->addWidget(dhcpLabel);
    dl->addStretch(1);

    m_apply = new AppButton({.onPressed = [this] { apply(); }, .label = QStringLiteral("Apply")});

    auto* form = new QWidget;
    auto* fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(6);
    // The hostname stands above the DHCP row because DHCP doesn't affect it; the three fields
    // below the row are those that DHCP disables.
    fl->addWidget(m_fields[0]);
    fl->addWidget(dhcpRow);
    for (int i = 1; i < 4; ++i)
        fl->addWidget(m_fields[size_t(i)]);
    fl->addSpacing(6);
    fl->addWidget(m_apply, 0, Qt::AlignLeft);
    content()->layout()->addWidget(new CardBody(form));

    for (NetworkField* f : m_fields)
        connect(f, &NetworkField::edited, this, &NetworkSetupSection::refresh);

    // Listeners are bound as methods taking only the arguments, so the small onHostname(), onIp()
    // and similar wrappers supply the field's position to onText().
    const std::pair<QString, Method> listeners[] = {
        {kHostname, &NetworkSetupSection::onHostname}, {kDhcp, &NetworkSetupSection::onDhcp},
        {kIp, &NetworkSetupSection::onIp},             {kNetmask, &NetworkSetupSection::onNetmask},
        {kRouter, &NetworkSetupSection::onRouter},
    };
    m_listeners.applyOnFrame(this);
    for (const auto& [address, method] : listeners)
        m_listeners.addRegistered(address, OscListener::bind(this, method));
    // What the device already said before this form existed.
    m_listeners.seed();
    // Needed even after seeding: a handler returns early when a value matches the form, and m_dhcp
    // starts true, so the static fields would otherwise stay enabled.
    refresh();
}

NetworkSetupSection::~NetworkSetupSection() = default;

void NetworkSetupSection::setDhcp(bool on)
{
    // Also the path for the user's clicks on the box. The device learns of the change only through
    // apply().
    m_dhcp = on;
    refresh();
}

void NetworkSetupSection::onText(int field, const OscArgs& args)
{
    // A message without a string in first place is ignored and the field keeps its text.
    if (args.isEmpty() || !args.first().isString())
        return;
    // What the field shows already, typed or not, changes nothing.
    const QString text = args.first().toString().trimmed();
    if (m_fields[size_t(field)]->text() == text)
        return;
    // The device's value replaces what the user typed. It doesn't pass the typing filter, but the
    // refresh() below still validates it.
    m_fields[size_t(field)]->setText(text);
    refresh();
}

void NetworkSetupSection::onDhcp(const OscArgs& args)
{
    if (args.isEmpty())
        return;
    // The flag may come as a boolean or an integer, where 0 is off and any other number is on.
    // Other types leave the form unchanged.
    bool on = false;
    if (args.first().isBool())
        on = args.first().toBool();
    else if (args.first().isInt())
        on = args.first().toInt() != 0;
    else
        return;
    // The box always shows the form's flag, the user's included.
    if (on == m_dhcp)
        return;
    m_dhcp = on;
    refresh();
}

bool NetworkSetupSection::validate()
{
    // The errors are worked out on every call, even before the first Apply, so the result is right
    // whether or not messages are shown.
    const std::optional<QString> errors[] = {
        netcheck::hostname(m_fields[0]->text()),
        netcheck::ipv4(m_fields[1]->text(), QStringLiteral("IP Address"), m_dhcp),
        netcheck::netmask(m_fields[2]->text(), m_dhcp),
        netcheck::ipv4(m_fields[3]->text(), QStringLiteral("Router"), m_dhcp),
    };
    bool ok = true;
    for (size_t i = 0; i < 4; ++i) {
        // Before the first Apply the fields are given no message, whatever was found. The loop
        // doesn't stop at a failure, so each field gets its current state.
        m_fields[i]->setError(m_submitted ? errors[i] : std::nullopt, m_submitted);
        ok = ok && !errors[i];
    }
    return ok;
}

void NetworkSetupSection::refresh()
{
    // Starts at 1, since the hostname stays editable under DHCP.
    for (int i = 1; i < 4; ++i)
        m_fields[size_t(i)]->setFieldEnabled(!m_dhcp);
    // Every rebuild hands the box the form's flag: the box takes a value
    // that differs from the previous rebuild's, so a flag the user set by
    // hand and the device then changed back is still shown.
    auto config = m_dhcpBox->config();
    config.value = m_dhcp;
    m_dhcpBox->setConfig(config);
    // Called for its effect on the error lines; the result matters only in apply().
    validate();
}

int NetworkSetupSection::apply()
{
    // Set before refresh(), so that this very press already brings up the messages.
    m_submitted = true;
    refresh();
    // Checked ahead of the connection, so mistakes in the form are shown even with no device
    // connected.
    if (!validate())
        return 0;
    Network* network = SharedObjects::find<Network>(this);
    if (!network || !network->isConnected()) {
        showBar(kNotConnected, false);
        return 0;
    }
    // Sent in this order, with the apply message after the five values it concerns. With DHCP on,
    // the address, netmask and router texts go along as they stand, because validation passes them
    // unchecked.
    const std::pair<QString, OscArg> bundle[] = {
        {kHostname, OscArg(m_fields[0]->text().trimmed())},
        {kDhcp, OscArg(m_dhcp)},
        {kIp, OscArg(m_fields[1]->text().trimmed())},
        {kNetmask, OscArg(m_fields[2]->text().trimmed())},
        {kRouter, OscArg(m_fields[3]->text().trimmed())},
        {kApply, OscArg(1)},
    };
    // A refused message doesn't stop those after it. If four are accepted, the bar ends in " -
    // sent 4/6 OSC" with the error tone, and 4 is returned.
    int sent = 0;
    for (const auto& [address, value] : bundle)
        sent += m_binding->sendOsc(value, address, OscEcho::whenAccepted).ok() ? 1 : 0;
    const QString counted = QStringLiteral(" - sent %1/6 OSC").arg(sent);
    showBar((m_dhcp ? QStringLiteral("Applied network settings (DHCP)")
                    : QStringLiteral("Applied static network settings")) +
                counted,
            sent == 6);
    return sent;
}

void NetworkSetupSection::showBar(const QString& message, bool success)
{
    // Without a host above this widget no bar appears; apply() still returns its count.
    if (auto* host = BottomBarHost::of(this))
        host->show({.message = message,
                    .tone = success ? AppAlertTone::success : AppAlertTone::error,
                    .durationMs = kBarMs,
                    .objectName = QStringLiteral("networkSetupBar")});
}

bool NetworkSetupSection::event(QEvent* e)
{
    // The fields don't look up the grid themselves, so a change of unit is handed to them here.
    // The event then goes on to the base class, which may need it too.
    if (e->type() == GridProvider::changeEventType()) {
        const qreal u = GridProvider::of(this).u();
        for (NetworkField* f : m_fields)
            f->applyUnit(u);
    }
    return LabeledCard::event(e);
}

} // namespace velto
