#include "app/color/color_knobs.h"

#include "app/controls/knob/osc_rotary_knob.h"

#include <cmath>

namespace velto {

OscRotaryKnob* makeColorKnob(const ColorKnobSpec& spec, double diameter, QWidget* parent)
{
    OscRotaryKnobConfig c;
    c.knob.min = spec.min;
    c.knob.max = spec.max;
    c.knob.value = spec.value;
    c.knob.format = spec.format;
    c.knob.label = spec.label;
    c.knob.defaultValue = spec.value;
    c.knob.bipolar = spec.bipolar;
    c.knob.snapConfig = SnapConfig{spec.snapPoints, spec.threshold, 1.5, SnapBehavior::hard};
    c.knob.diameter = diameter;
    c.knob.integer = false;
    return new OscRotaryKnob(std::move(c), parent);
}

void setColorKnobDiameter(OscRotaryKnob* knob, double diameter)
{
    if (knob && std::isfinite(diameter) && diameter >= 0)
        knob->setDiameter(diameter);
}

} // namespace velto
