/*
 * Builds the knobs, grids, dropdowns and toggles of the effect panels from a label, a key and a
 * few numbers. The effectKnob() functions turn their arguments into a KnobSpec and hand it to a
 * KnobSlot, which makes the knob and keeps its diameter in step with the grid tokens. Those slots
 * are made without a parent, so the caller has to place them in one.
 */
#include "app/send/send_builders.h"

#include "app/controls/layout/control_grid.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/token_events.h"
#include "app/send/effect_toggle.h"

namespace velto {
namespace {

constexpr double kDropdownFontSize = 13;

} // namespace

KnobSlot::KnobSlot(const QString& key, const KnobSpec& spec, double sizeInUnits, QWidget* parent)
    : OscPathSegment(key, nullptr, parent)
    , m_knob(spec.make())
    , m_units(sizeInUnits)
{
    // The base was built with a null child because m_knob is made only after it.
    setChild(m_knob);
    followTokens();
}

bool KnobSlot::event(QEvent* event)
{
    // The knob is resized before the base class handles the event.
    if (mayChangeTokens(event))
        followTokens();
    return OscPathSegment::event(event);
}

void KnobSlot::followTokens()
{
    const std::optional<GridTokens> tokens = GridProvider::maybeOf(this);
    // At u = 10 a slot of 5.5 units is 55 pixels wide; without tokens the units play no part.
    const double diameter = tokens ? m_units * tokens->u() : kWithoutTokens;
    if (m_knob->setDiameter(diameter))
        updateGeometry();
}

KnobSlot* effectKnob(const QString& label, const QString& key, int min, int max, EffectKnobOptions options)
{
    // The initial value is start, default and snap point in one. From -100 to 100 with a share of
    // 0.015 the threshold is 200 * 0.015 = 3.
    const KnobSpec spec{.label = label,
                        .min = double(min),
                        .max = double(max),
                        .value = double(options.initial),
                        .defaultValue = double(options.initial),
                        .format = QStringLiteral("%d"),
                        .integer = true,
                        .bipolar = options.bipolar,
                        .snapPoints = {double(options.initial)},
                        .snapThreshold = (double(max) - double(min)) * options.snapShare};
    return new KnobSlot(key, spec, options.sizeInUnits.value_or(KnobSlot::kDefaultUnits));
}

KnobSlot* effectKnob(const EffectKnobRow& row, std::optional<double> sizeInUnits)
{
    return effectKnob(QString::fromUtf8(row.label), QString::fromLatin1(row.key), row.min, row.max,
                      {.bipolar = row.bipolar, .initial = row.initial, .sizeInUnits = sizeInUnits});
}

ControlGrid* effectGrid(const QList<QWidget*>& children, int cols)
{
    return new ControlGrid(children, cols);
}

OscDropdown<int>* effectDropdown(const QString& label, const QString& key, const QStringList& options, double width)
{
    OscDropdownConfig<int> config;
    config.label = label;
    // The items are the indices themselves, and the labels map each one to its text, so reordering
    // the options changes what an index means.
    for (int i = 0; i < options.size(); ++i) {
        config.items.append(i);
        config.labels.insert(i, options[i]);
    }
    config.value = 0;
    config.addressKey = key;
    config.enabled = true;
    config.width = width;
    config.fontSize = kDropdownFontSize;
    return new OscDropdown<int>(std::move(config));
}

OscPathSegment* effectToggle(const QString& label, const QString& key)
{
    return new OscPathSegment(key, new EffectToggle(label));
}

} // namespace velto
