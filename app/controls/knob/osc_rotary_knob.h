#pragma once

#include "app/controls/knob/knob_value_model.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/link/osc_types.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velto {

class NetworkClock;
class NetworkTimer;
class OscAddressMixin;

struct OscRotaryKnobConfig {
    double min = 0.0;
    double max = 1.0;
    double value = 0.0;  // read once, when the knob is made
    QString format = QStringLiteral("%.2f");
    QString label;
    std::optional<double> defaultValue;
    bool bipolar = false;
    // Told of every accepted change, by the user or by setValue.
    std::function<void(double)> onChanged = {};
    SnapConfig snapConfig;
    std::vector<MappingSegment> segments;
    double diameter = 66.0;
    // Off for cards that send several knobs in one message from onChanged.
    bool sendOnChange = true;
    bool integer = false;
    std::vector<double> allowedValues;
    std::optional<TextStyle> labelStyle;
    // Shown and copied in the drag bar in place of the bound address; never
    // used for binding or sending.
    QString oscAddress;
};

// The rotary knob bound to the device parameter at the address of its path
// segments. The user's changes go out as one-argument messages (int32 in
// integer mode, else float32) with a local echo; the device's values move it
// unless the user is turning it or they are the echo of what it sent.
class OscRotaryKnob : public QWidget {
    Q_OBJECT
public:
    // Device values are ignored until this long after the user's latest change.
    static constexpr int kInteractionQuietMs = 50;
    // Closer than this to the shown or the last sent value counts as the same.
    static constexpr double kSameValue = 1e-4;

    explicit OscRotaryKnob(OscRotaryKnobConfig config = {}, QWidget* parent = nullptr);
    ~OscRotaryKnob() override;

    // A rebuild with new fields: a new range re-quantises the value; the
    // value field is not read again.
    void setConfig(OscRotaryKnobConfig config);
    const OscRotaryKnobConfig& config() const { return m_config; }

    // The page's way to move the knob: quantised like a user change, and
    // nothing happens when that is within 1e-4 of the shown value.
    // `emitChanged` calls onChanged ("emit" is taken by Qt); `sendOscNow`
    // sends when the knob sends on change.
    void setValue(double x, bool emitChanged = true, bool sendOscNow = false);
    double value() const { return m_value; }

    // The binding's hook for device values and the local echo.
    OscStatus onOscMessage(const OscArgs& args);

    // Clamped to the range, then the nearest allowed value (the earlier on a
    // tie), else rounded in integer mode.
    double quantize(double x) const;

    RotaryKnob* knob() const { return m_knob; }
    OscAddressMixin* binding() const { return m_binding; }
    // The bound address; "" before binding and without path segments.
    QString boundAddress() const;
    bool isInteracting() const { return m_interacting; }
    std::optional<double> lastSent() const { return m_lastSent; }

    // The clock of the 50 ms quiet time; tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

private:
    void onUserChange(double v);
    void doSendOsc();
    void showValue(double v);
    RotaryKnobConfig innerConfig() const;
    void applyModelConfig();
    void refreshShownAddress();

    OscRotaryKnobConfig m_config;
    KnobValueModel m_math;
    double m_value = 0.0;
    std::optional<double> m_lastSent;
    bool m_interacting = false;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_quietTimer;
    RotaryKnob* m_knob = nullptr;
    OscAddressMixin* m_binding = nullptr;
};

// The name pages that keep a knob's key use for it.
using OscRotaryKnobState = OscRotaryKnob;

} // namespace velto
