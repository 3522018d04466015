#pragma once

// One knob as a card describes it. What every knob of the cards shares (hard
// snap points and how far past them a knob must turn to leave) is decided
// here, so a change of it stays in one file.
#include "app/controls/knob/osc_rotary_knob.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace velto {

struct KnobSpec {
    // How far past its snap threshold a knob must turn to leave a snap
    // point, as a factor of the threshold.
    static constexpr double kSnapRelease = 1.5;

    QString label;
    double min = 0;
    double max = 1;
    double value = 0;
    std::optional<double> defaultValue = std::nullopt;  // what a long press restores
    QString format = QStringLiteral("%.2f");
    bool integer = false;  // whole numbers, int32 on the wire
    bool bipolar = false;
    std::vector<double> snapPoints = {};  // hard, within snapThreshold
    double snapThreshold = 0;
    QString shownAddress = {};  // in the drag bar, in place of the bound one
    std::vector<double> allowedValues = {};
    std::vector<MappingSegment> segments = {};
    double diameter = 66;
    OscSendTiming timing = OscSendTiming::everyChange;
    // False: no address of its own, whatever the path above; the owner
    // sends for the knob.
    bool bound = true;
    std::function<void(double)> onChanged = {};

    [[nodiscard]] OscRotaryKnobConfig config() const;
    [[nodiscard]] OscRotaryKnob* make(QWidget* parent = nullptr) const;
};

} // namespace velto
