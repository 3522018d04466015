#pragma once

#include "app/controls/card/labeled_card.h"
#include "app/formats/osc_types.h"
#include "app/link/osc_subscription.h"

#include <array>

namespace velto {

class AppButton;
class NetworkField;
class OscBinding;
class OscCheckbox;

// The "Network Setup" card: the device's host name, DHCP and static IPv4
// settings. Nothing is validated until the first Apply; from then on every
// field shows its error as it is typed. Apply sends the six settings in one
// go, each echoed once the link took it. Values from the device (and the
// registry's values at creation) replace the texts.
class NetworkSetupSection : public LabeledCard {
    Q_OBJECT
public:
    inline static const QString kHostname = QStringLiteral("/network/hostname");
    inline static const QString kDhcp = QStringLiteral("/network/dhcp");
    inline static const QString kIp = QStringLiteral("/network/ip");
    inline static const QString kNetmask = QStringLiteral("/network/netmask");
    inline static const QString kRouter = QStringLiteral("/network/router");
    inline static const QString kApply = QStringLiteral("/network/apply");
    inline static const QString kNotConnected = QStringLiteral("Connect to a device to apply network settings");
    static constexpr int kBarMs = 4000;

    explicit NetworkSetupSection(QWidget* parent = nullptr);
    ~NetworkSetupSection() override;

    NetworkField* hostname() const { return m_fields[0]; }
    NetworkField* ip() const { return m_fields[1]; }
    NetworkField* netmask() const { return m_fields[2]; }
    NetworkField* router() const { return m_fields[3]; }
    OscCheckbox* dhcpBox() const { return m_dhcpBox; }
    AppButton* applyButton() const { return m_apply; }
    bool dhcp() const { return m_dhcp; }
    bool submitted() const { return m_submitted; }

    void setDhcp(bool on);
    // Validates, then sends the bundle of six and says how it went. Returns
    // how many messages the link took (0 when nothing was sent).
    int apply();

protected:
    bool event(QEvent* event) override;

private:
    void onText(int field, const OscArgs& args);
    void onHostname(const OscArgs& args) { onText(0, args); }
    void onIp(const OscArgs& args) { onText(1, args); }
    void onNetmask(const OscArgs& args) { onText(2, args); }
    void onRouter(const OscArgs& args) { onText(3, args); }
    void onDhcp(const OscArgs& args);
    bool validate();
    void refresh();
    void showBar(const QString& message, bool success);

    std::array<NetworkField*, 4> m_fields{};
    OscCheckbox* m_dhcpBox = nullptr;
    AppButton* m_apply = nullptr;
    OscBinding* m_binding = nullptr;
    bool m_dhcp = true;
    bool m_submitted = false;
    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
};

} // namespace velto
