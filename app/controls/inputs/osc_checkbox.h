#pragma once

#include "app/formats/osc_types.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velto {

class LightingLink;
class OscBinding;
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

// The on/off lamp: a small sunken square whose face glows yellow when on.
// Bound to the address of its place in the tree, a click sends the new state
// as an OSC boolean (T or F) and the device's values are shown. Without path
// segments above it, or with binding switched off, it is a local checkbox
// whose owner handles onChanged.
class OscCheckbox : public QWidget {
    Q_OBJECT
public:
    explicit OscCheckbox(OscCheckboxConfig config = {}, QWidget* parent = nullptr);
    ~OscCheckbox() override;

    // A rebuild by the owner. Its value is taken only when it differs from
    // the value of the previous rebuild, so an unchanged owner does not undo
    // what a click or the device set.
    void setConfig(OscCheckboxConfig config);
    const OscCheckboxConfig& config() const { return m_config; }

    bool value() const { return m_value; }
    OscBinding* binding() const { return m_binding; }
    // "" until bound, and for an unbound checkbox.
    QString oscAddress() const;

    // The binding's hook: a boolean sets the state, an integer sets it on
    // when not 0; anything else is refused with error.
    OscStatus onOscMessage(const OscArgs& args);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggle();
    void setShownValue(bool value);
    void applyConfig();
    void refreshShadows();

    OscCheckboxConfig m_config;
    bool m_value = false;
    OscBinding* m_binding;
    SurfaceShadow* m_shadow;
    LightingLink* m_lighting;
};

} // namespace velto
