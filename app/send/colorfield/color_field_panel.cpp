/*
 * Fills a grid with a toggle, a dropdown and one knob for each row of a constant table. Each
 * control gets its path when it is made, and the panel keeps no pointer or value of it afterwards.
 * The order of the list is the order in the grid, so a new table row adds a knob at its own place.
 */
#include "app/send/colorfield/color_field_panel.h"

#include "app/controls/layout/control_grid.h"
#include "app/send/send_builders.h"

#include <QVBoxLayout>

namespace velto {
namespace {

// The last flag is true just for the ranges symmetric about zero, such as -1023 to 1023. Both
// centres start halfway: 960 of 1920 and 540 of 1080.
constexpr EffectKnobRow kKnobs[] = {
    {"Amount", "color/field/amount", 0, 127, 127, false},
    {"Amp R", "color/field/amp_r", -1023, 1023, 0, true},
    {"Amp G", "color/field/amp_g", -1023, 1023, 0, true},
    {"Amp B", "color/field/amp_b", -1023, 1023, 0, true},
    {"Freq", "color/field/freq", 10, 800, 100, false},
    {"Angle", "color/field/angle", 0, 360, 0, false},
    {"Speed", "color/field/speed", -2000, 2000, 0, true},
    {"Center X", "color/field/cx", 0, 1920, 960, false},
    {"Center Y", "color/field/cy", 0, 1080, 540, false},
    {"Res", "color/field/res", 4, 63, 16, false},
    {"Bias", "color/field/bias", 0, 1023, 768, false},
};

} // namespace

ColorFieldPanel::ColorFieldPanel(QWidget* parent)
    : QWidget(parent)
{
    QList<QWidget*> controls;
    controls << effectToggle(QStringLiteral("Enable"), QStringLiteral("color/field/enable"));
    controls << effectDropdown(QStringLiteral("Basis"), QStringLiteral("color/field/fx"),
                               {QStringLiteral("Flat"), QStringLiteral("Gradient"), QStringLiteral("Rings"),
                                QStringLiteral("Plaid")},
                               110);
    for (const EffectKnobRow& k : kKnobs)
        controls << effectKnob(k);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(effectGrid(controls, 4));
}

} // namespace velto
