#pragma once

// The DAC chip's registers as the card shows them: one row per control, in
// card order, with its kind and help text.
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace velto::dac {

enum class Kind {
    toggle,    // one register bit: T or F
    reg,       // an unsigned field of `bits` bits: int32
    knob,      // a real from `min` to `max`: float32
    dropdown,  // an item of the dropdown of the same key: int32
};

struct Control {
    const char* label;
    const char* key;
    Kind kind;
    int bits = 0;            // reg
    double min = 0;          // knob
    double max = 0;          // knob
    double initial = 0;      // knob
    bool bipolar = false;    // knob
    bool readOnly = false;   // reg
    const char* tip = nullptr;
};

struct Dropdown {
    const char* key;
    QStringList items;  // item i is the value i
    int initial;
    double width;
};

struct PanelTable {
    const char* title;
    std::span<const Control> rows;
};

// The four panels of the first row, left to right.
[[nodiscard]] std::span<const PanelTable> firstRowPanels();
// The colour-space stage: the four knobs of each channel ("cr", "gy",
// "cb"), then the offsets and switches under the wheels.
[[nodiscard]] std::span<const Control> csmColumn(const QString& channel);
[[nodiscard]] std::span<const Control> cscRow();
[[nodiscard]] std::span<const Control> dtg1();
[[nodiscard]] std::span<const Control> dtg2();
// The items of the dropdown on `key`, or null.
[[nodiscard]] const Dropdown* dropdown(const QString& key);
[[nodiscard]] const QStringList& lineTypeNames();

// The help text of a key; a key ending in "/<digits>" shares the text of
// the key without them.
[[nodiscard]] std::optional<QString> tooltipFor(const QString& key);

} // namespace velto::dac
