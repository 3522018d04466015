/*
 * Resizes a knob, ignoring a null knob and a diameter that is negative or not finite.
 */
#include "app/color/color_knobs.h"

#include "app/controls/knob/osc_rotary_knob.h"

#include <cmath>

namespace velto {

void setColorKnobDiameter(OscRotaryKnob* knob, double diameter)
{
    if (knob && std::isfinite(diameter) && diameter >= 0)
        knob->setDiameter(diameter);
}

} // namespace velto
