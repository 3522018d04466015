#include "app/color/color_knobs.h"

#include "app/controls/knob/osc_rotary_knob.h"

#include <cmath>

namespace velto {

OscRotaryKnob* makeColorKnob(const ColorKnobSpec& spec, double diameter, QWidget* parent)
{
    OscRotaryKnobConfig c;
    c.min = spec.min;
    c.max = spec.max;
    c.value = spec.value;
    c.format = spec.format;
    c.label = spec.label;
    c.defaultValue = spec.value;
    c.bipolar = spec.bipolar;
    c.snapConfig = SnapConfig{spec.snapPoints, spec.threshold, 1.5, SnapBehavior::hard};
    c.diameter = diameter;
    c.sendOnChange = true;
    c.integer = false;
    return new OscRotaryKnob(std::move(c), parent);
}

void setColorKnobDiameter(OscRotaryKnob* knob, double diameter)
{
    if (!knob || !std::isfinite(diameter) || diameter < 0 || knob->config().diameter == diameter)
        return;
    OscRotaryKnobConfig c = knob->config();
    c.diameter = diameter;
    knob->setConfig(std::move(c));
}

} // namespace velto
