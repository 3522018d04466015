#pragma once

#include "app/controls/inputs/osc_switch.h"

#include <functional>

namespace velto {

class LightingLink;
class SurfaceShadow;

struct OscCheckboxConfig {
    bool value = false;
    // Clicks do nothing and the pointer shows the plain arrow.
    bool readOnly = false;
    double size = 22.0;  // edge of the square
    // Called with the new state after each click that toggles.
    std::function<void(bool)> onChanged = {};
    // False: no address, nothing registered or sent.
    bool oscBindEnabled = true;
};

// The on/off lamp: the 0/1 switch on the boolean wire, as a small sunken
// square whose face glows yellow when on. Unbound, its owner handles
// onChanged.
class OscCheckbox : public OscSwitch {
    Q_OBJECT
public:
    explicit OscCheckbox(OscCheckboxConfig config = {}, QWidget* parent = nullptr);
    ~OscCheckbox() override;

    // A rebuild by the owner. Its value is taken only when it differs from
    // the value of the previous rebuild, so an unchanged owner does not undo
    // what a click or the device set.
    void setConfig(OscCheckboxConfig config);
    const OscCheckboxConfig& config() const { return m_config; }

    bool value() const { return isOn(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void chosen(bool on) override;

private:
    void applyConfig();
    void refreshShadows();

    OscCheckboxConfig m_config;
    SurfaceShadow* m_shadow;
    LightingLink* m_lighting;
};

} // namespace velto
