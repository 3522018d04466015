/*
 * Holds the tables behind three fixed panels of knobs. Each panel's constructor calls its own grid
 * function, which passes its rows to gridOf; that turns every row into a knob and returns the
 * finished grid as the panel's content. The panels keep no state of their own.
 */
#include "app/send/effects/warp_panels.h"

#include "app/controls/layout/control_grid.h"
#include "app/send/send_builders.h"

namespace velto {
namespace {

// The keystone and lens knobs are smaller, so four fit in two columns.
constexpr double kSmallKnobUnits = 4;

// Widgets in `leading` take the first cells and the knobs follow in row order, so the order of a
// table is the order on screen. An empty `sizeInUnits` is handed on as it is to effectKnob.
QWidget* gridOf(std::initializer_list<EffectKnobRow> rows, int cols, std::optional<double> sizeInUnits,
                QList<QWidget*> leading = {})
{
    QList<QWidget*> children = std::move(leading);
    for (const EffectKnobRow& r : rows)
        children << effectKnob(r, sizeInUnits);
    return effectGrid(children, cols);
}

QWidget* keystoneGrid()
{
    // In these tables the closing flag is true exactly where the range reaches below zero.
    return gridOf({{"Key H", "shape/warp/key_h", -600, 600, 0, true},
                   {"Key V", "shape/warp/key_v", -400, 400, 0, true},
                   {"Shear X", "shape/warp/shear_x", -600, 600, 0, true},
                   {"Shear Y", "shape/warp/shear_y", -400, 400, 0, true}},
                  2, kSmallKnobUnits);
}

QWidget* lensGrid()
{
    // The centre offsets run half of 1920 and half of 1080 to either side of 0. The radius cannot
    // be negative, so its range starts at 0.
    return gridOf({{"Barrel", "shape/warp/barrel", -400, 400, 0, true},
                   {"Lens X", "shape/warp/lens_x", -960, 960, 0, true},
                   {"Lens Y", "shape/warp/lens_y", -540, 540, 0, true},
                   {"Radius", "shape/warp/radius", 0, 960, 0, false}},
                  2, kSmallKnobUnits);
}

QWidget* animationGrid()
{
    QWidget* field = effectDropdown(QStringLiteral("Field"), QStringLiteral("shape/warp/field"),
                                    {QStringLiteral("Off"), QStringLiteral("Ripple"), QStringLiteral("Twirl"),
                                     QStringLiteral("Wave")},
                                    90);
    // The dropdown leads, so with the six knobs there are seven children for the four columns.
    return gridOf({{"F Amp", "shape/warp/famp", 0, 300, 0, false},
                   {"F Freq", "shape/warp/ffreq", 50, 1200, 300, false},
                   {"Speed", "shape/warp/speed", -2000, 2000, 250, true},
                   {"Wobble", "shape/warp/wobble", 0, 200, 0, false},
                   {"Breathe", "shape/warp/breathe", 0, 300, 0, false},
                   {"Roam", "shape/warp/roam", 0, 500, 0, false}},
                  4, std::nullopt, {field});
}

} // namespace

// The grid is built before the Panel base exists, which is why the grid functions are free
// functions and touch no member.
WarpAffinePanel::WarpAffinePanel(QWidget* parent)
    : Panel(keystoneGrid(), {.title = QStringLiteral("Keystone")}, parent)
{
}

WarpLutPanel::WarpLutPanel(QWidget* parent)
    : Panel(lensGrid(), {.title = QStringLiteral("Lens")}, parent)
{
}

WarpAnimationPanel::WarpAnimationPanel(QWidget* parent)
    : Panel(animationGrid(), {.title = QStringLiteral("Animation")}, parent)
{
}

} // namespace velto
