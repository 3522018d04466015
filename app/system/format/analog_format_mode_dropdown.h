#pragma once

#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/layout/placing_widget.h"
#include "app/formats/osc_types.h"
#include "app/link/osc_subscription.h"

#include <optional>

namespace velto {

class OscBinding;

enum class AnalogFormatMode { progressive, interlaced, composite };

// A flag as the device may send it: a boolean, a number (not zero is true)
// or the texts T/TRUE/1 and F/FALSE/0 in any case; anything else, and an
// empty list, gives nothing.
[[nodiscard]] std::optional<bool> analogFlagFrom(const OscArgs& args);

// "Scan / Format": one choice over the two flags "/analog_format/interlaced"
// and "/analog_format/composite" (composite implies interlaced). A choice
// sends both, interlaced first; device values on either move the choice.
// Its own binding holds the address of its place ("/analog_format"), where
// a value changes nothing.
class AnalogFormatModeDropdown : public PlacingWidget {
    Q_OBJECT
public:
    static constexpr double kHeight = 32;
    inline static const QString kInterlaced = QStringLiteral("/analog_format/interlaced");
    inline static const QString kComposite = QStringLiteral("/analog_format/composite");

    AnalogFormatModeDropdown(bool enabled, double width, double fontSize, QWidget* parent = nullptr);
    ~AnalogFormatModeDropdown() override;

    void setLook(bool enabled, double width, double fontSize);
    AnalogFormatMode mode() const;
    bool interlaced() const { return m_interlaced; }
    bool composite() const { return m_composite; }
    NeumorphicDropdown<AnalogFormatMode>* dropdown() const { return m_inner; }
    OscBinding* binding() const { return m_binding; }

    void select(AnalogFormatMode mode);

    QSize sizeHint() const override;

protected:
    void place() override;

private:
    void onInterlaced(const OscArgs& args);
    void onComposite(const OscArgs& args);
    void apply();

    bool m_interlaced = false;
    bool m_composite = false;
    bool m_enabled;
    double m_width;
    double m_fontSize;
    NeumorphicDropdown<AnalogFormatMode>* m_inner;
    OscBinding* m_binding;
    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
};

} // namespace velto
