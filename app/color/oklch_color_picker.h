#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace velto {

class ColorWheelArc;

struct OklchColorPickerConfig {
    // Where the picker starts, and where a double tap returns it.
    QColor color = Qt::white;
    // Every new colour: each wheel and arc change, and a double tap.
    std::function<void(const QColor&)> onChanged = {};
    double side = 200;
};

// A wheel position (unit disk, y down) and an arc value.
struct OklchWheelPosition {
    double x = 0;
    double y = 0;
    double arcValue = 0;
};

// Picks an opaque 8-bit sRGB colour in OKLCH: the arc sets the lightness,
// the wheel's angle the hue and its radius the chroma as a share of the
// largest in-gamut chroma there, so every position is displayable.
class OklchColorPicker : public QWidget {
    Q_OBJECT
public:
    explicit OklchColorPicker(OklchColorPickerConfig config = {}, QWidget* parent = nullptr);

    // A rebuild: the colour is not shown again, only used by the next
    // double tap.
    void setConfig(OklchColorPickerConfig config);
    const OklchColorPickerConfig& config() const { return m_config; }

    // Moves to the colour without reporting it; dropped while the user drags.
    void setColor(const QColor& color);
    bool isDragging() const;
    QColor currentColor() const;

    ColorWheelArc* control() const { return m_arc; }

    [[nodiscard]] static OklchWheelPosition colorToWheelPos(const QColor& color);
    [[nodiscard]] static QColor wheelPosToColor(double x, double y, double lightness);

private:
    void report();

    OklchColorPickerConfig m_config;
    ColorWheelArc* m_arc;
};

// Makes pickers of `side` px for owners that keep colours as 0xRRGGBB: each
// starts at `initial` and hands every new colour to `onChange`.
using RgbPickerFactory = std::function<QWidget*(int initial, std::function<void(int rgb)> onChange, QWidget* parent)>;
[[nodiscard]] RgbPickerFactory oklchRgbPickerFactory(double side);

// The name owners that keep a picker's key use for it.
using OklchColorPickerState = OklchColorPicker;

} // namespace velto
