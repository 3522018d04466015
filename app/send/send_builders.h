#pragma once

// The building blocks of the send-effects panels (keystone, lens, animation,
// rect copy, colour field): the whole-number knob, the grid, the index
// dropdown and the on/off toggle, each bound to the address of its key below
// the page's path.
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/knob/knob_spec.h"
#include "app/link/osc_path_segment.h"
#include "app/link/paints_nothing.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velto {

class ControlGrid;
class EffectToggle;

// A knob under the path segment of its key, sized in grid units: it follows
// the nearest grid tokens (polish and every change of u), and takes
// kWithoutTokens pixels where there are none.
class KnobSlot : public OscPathSegment {
    Q_OBJECT
    VELTO_PAINTS_NOTHING
public:
    static constexpr double kDefaultUnits = 5.5;
    static constexpr double kWithoutTokens = 60;

    // The diameter `spec` gives is replaced by the one the units give.
    KnobSlot(const QString& key, const KnobSpec& spec, double sizeInUnits = kDefaultUnits, QWidget* parent = nullptr);

    OscRotaryKnob* knob() const { return m_knob; }
    double sizeInUnits() const { return m_units; }

protected:
    bool event(QEvent* event) override;

private:
    void followTokens();

    OscRotaryKnob* m_knob;
    double m_units;
};

// The share of a send knob's range within which it snaps to its initial value.
inline constexpr double kEffectSnapShare = 0.015;

struct EffectKnobOptions {
    bool bipolar = false;
    int initial = 0;  // also the default and the one snap point
    std::optional<double> sizeInUnits = std::nullopt;  // absent: 5.5u
    double snapShare = kEffectSnapShare;
};

// A whole-number knob from `min` to `max` ("%d", int32 on the wire) that
// sends on every change; a long press returns it to `initial`, and it snaps
// to `initial` within `snapShare` of its range.
[[nodiscard]] KnobSlot* effectKnob(const QString& label, const QString& key, int min, int max,
                                   EffectKnobOptions options = {});

// One knob of a panel's table of them.
struct EffectKnobRow {
    const char* label;  // UTF-8
    const char* key;
    int min;
    int max;
    int initial;
    bool bipolar;
};

[[nodiscard]] KnobSlot* effectKnob(const EffectKnobRow& row, std::optional<double> sizeInUnits = std::nullopt);

// The children in a grid `cols` columns wide.
[[nodiscard]] ControlGrid* effectGrid(const QList<QWidget*>& children, int cols = 4);

// A dropdown of the option indices 0 … n − 1, each shown as its option's
// text, sending the chosen index as int32 on the key.
[[nodiscard]] OscDropdown<int>* effectDropdown(const QString& label, const QString& key, const QStringList& options,
                                               double width = 110);

// An on/off toggle under the path segment of its key.
[[nodiscard]] OscPathSegment* effectToggle(const QString& label, const QString& key);

} // namespace velto
