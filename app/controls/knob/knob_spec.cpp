/*
 * Translates a card's plain description of a knob into the nested config the OSC knob takes, then
 * builds the widget from it.
 */
#include "app/controls/knob/knob_spec.h"

namespace velto {

OscRotaryKnobConfig KnobSpec::config() const
{
    OscRotaryKnobConfig c;
    RotaryKnobConfig& k = c.knob;
    k.min = min;
    k.max = max;
    k.value = value;
    k.format = format;
    k.label = label;
    k.defaultValue = defaultValue;
    k.bipolar = bipolar;
    // A snapThreshold of 0.02 with the 1.5 factor means release at 0.03.
    k.snapConfig = SnapConfig{snapPoints, snapThreshold, kSnapRelease, SnapBehavior::hard};
    k.segments = segments;
    k.diameter = diameter;
    k.integer = integer;
    k.allowedValues = allowedValues;
    k.oscAddress = shownAddress;
    c.onChanged = onChanged;
    c.timing = timing;
    c.oscBindEnabled = bound;
    return c;
}

OscRotaryKnob* KnobSpec::make(QWidget* parent) const
{
    // With a null parent, the caller owns the knob.
    return new OscRotaryKnob(config(), parent);
}

} // namespace velto
