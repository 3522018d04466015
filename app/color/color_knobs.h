#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace velto {

class OscRotaryKnob;

// One knob of the colour cards. The rest is common to all of them: hard
// snapping released at 1.5 x the threshold, real values sent on every
// change, the default value restored by a long press, the grid's label style.
struct ColorKnobSpec {
    QString label;
    double min = 0;
    double max = 1;
    double value = 0.5;
    QString format = QStringLiteral("%.2f");
    std::vector<double> snapPoints;
    double threshold = 0.02;
    bool bipolar = false;
};

// The colour cards reach the knob's configuration only through these two,
// so that a change of its fields stays in one file.
[[nodiscard]] OscRotaryKnob* makeColorKnob(const ColorKnobSpec& spec, double diameter, QWidget* parent = nullptr);
// A new diameter; the value stays.
void setColorKnobDiameter(OscRotaryKnob* knob, double diameter);

} // namespace velto
