#pragma once

class QWidget;

namespace velto {

class OscRotaryKnob;

// A new diameter for a colour card's knob as u changes; the value stays.
// Not finite or negative leaves the knob as it is.
void setColorKnobDiameter(OscRotaryKnob* knob, double diameter);

} // namespace velto
