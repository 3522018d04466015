#pragma once

#include "app/controls/knob/rotary_knob.h"
#include "app/formats/osc_types.h"
#include "app/link/osc_binding.h"
#include "app/link/paints_nothing.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace velto {

class NetworkClock;

struct OscRotaryKnobConfig {
    // The knob itself. Its value is read once, when the knob is made; its
    // oscAddress is shown and copied in the drag bar in place of the bound
    // address, and never used for binding or sending.
    RotaryKnobConfig knob;
    // Told of every accepted change, by the user or by setValue.
    std::function<void(double)> onChanged = {};
    // When the binding sends the user's changes; none for cards that send
    // several knobs in one message from onChanged.
    OscSendTiming timing = OscSendTiming::everyChange;
    // False: no address of its own, whatever the path above; the owner sets
    // the knob and sends for it.
    bool oscBindEnabled = true;
};

// The rotary knob bound to the device parameter at the address of its path
// segments. The inner knob holds the value and paints it; the binding sends
// the user's changes (int32 in integer mode, else float32), holds device
// values off while the user turns the knob, and keeps the knob's own echo
// from coming back to it.
class OscRotaryKnob : public QWidget {
    Q_OBJECT
    VELTO_PAINTS_NOTHING
public:
    // Closer than this to the shown value counts as the same.
    static constexpr double kSameValue = 1e-4;

    explicit OscRotaryKnob(OscRotaryKnobConfig config = {}, QWidget* parent = nullptr);
    ~OscRotaryKnob() override;

    // A rebuild with new fields: a new range re-quantises the value; the
    // value field is not read again.
    void setConfig(OscRotaryKnobConfig config);
    const OscRotaryKnobConfig& config() const { return m_config; }
    // A rebuild at another size as u changes; false, and nothing rebuilt,
    // when the knob has that diameter already.
    bool setDiameter(double diameter);

    // The page's way to move the knob: quantised like a user change, and
    // nothing happens when that is within 1e-4 of the shown value.
    // `emitChanged` calls onChanged ("emit" is taken by Qt); `sendOscNow`
    // sends unless the timing is none.
    void setValue(double x, bool emitChanged = true, bool sendOscNow = false);
    double value() const;

    // The binding's hook for device values and the local echo.
    OscStatus onOscMessage(const OscArgs& args);

    // Clamped to the range, then the nearest allowed value (the earlier on a
    // tie), else rounded in integer mode.
    double quantize(double x) const;

    RotaryKnob* knob() const { return m_knob; }
    OscBinding* binding() const { return m_binding; }
    // The bound address; "" before binding and without path segments.
    QString boundAddress() const;
    bool isInteracting() const;
    std::optional<double> lastSent() const;

    // The clock of the 50 ms quiet time; tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

private:
    void onUserChange();
    // Moves to `q`, already quantised.
    void apply(double q, bool emitChanged, bool sendOscNow);
    OscBindingOptions bindingOptions() const;
    RotaryKnobConfig innerConfig() const;
    void refreshShownAddress();

    OscRotaryKnobConfig m_config;
    RotaryKnob* m_knob = nullptr;
    OscBinding* m_binding = nullptr;
};

// The name pages that keep a knob's key use for it.
using OscRotaryKnobState = OscRotaryKnob;

} // namespace velto
