/*
 * Turns a wheel-and-arc control into a colour picker by mapping its position to OKLCH and back. A
 * colour set from outside becomes a position and goes to the control; a user's change comes back
 * as a signal, and report() converts the control's current state into the colour for the callback.
 * The control's state is the only record of the current colour, while m_config.color is just the
 * starting point.
 */
#include "app/color/oklch_color_picker.h"

#include "app/color/color_wheel_arc.h"
#include "app/color/color_wheel_coords.h"
#include "app/color/oklch.h"
#include "app/color/oklch_wheel_image.h"
#include "app/color/oklch_wheel_painter.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velto {
namespace {

constexpr double kRadToDeg = 180 / std::numbers::pi;

ColorWheelArcConfig arcConfig(const OklchColorPickerConfig& config)
{
    const OklchWheelPosition at = OklchColorPicker::colorToWheelPos(config.color);
    ColorWheelArcConfig c;
    c.side = config.side;
    c.initialWheelX = at.x;
    c.initialWheelY = at.y;
    c.initialArcValue = at.arcValue;
    c.painterBuilder = [](const ColorWheelArcPaintValues& v) {
        // The arc value goes in twice: as the lightness of the disk image and as the length of the
        // drawn arc.
        return oklchWheelPainter(OklchWheelImageCache::picker(), v.arcValue, WheelArcKind::unipolar, v.arcValue,
                                 QPointF(v.wheelX, v.wheelY));
    };
    return c;
}

} // namespace

OklchWheelPosition OklchColorPicker::colorToWheelPos(const QColor& color)
{
    const Rgb8 c(color);
    const Oklch o = srgbToOklch(c.r8(), c.g8(), c.b8());
    const double L = std::clamp(o.L, 0.0, 1.0);
    const double maxC = maxChromaForLH(L, o.h);
    // Chroma is stored as a share of the limit at this lightness and hue: 0.1 with a limit of 0.2
    // lands halfway out. The guard avoids a division by zero when the search finds no chroma in
    // range.
    const double rel = maxC > 0 ? std::clamp(o.C / maxC, 0.0, 1.0) : 0.0;
    const double rad = o.h / kRadToDeg;
    // Screen y grows downwards, so hue runs counter-clockwise on screen.
    return {std::cos(rad) * rel, -std::sin(rad) * rel, L};
}

QColor OklchColorPicker::wheelPosToColor(double x, double y, double lightness)
{
    // Negating y undoes the flip in colorToWheelPos: the top of the wheel, (0, −1), is hue 90.
    double h = std::atan2(-y, x) * kRadToDeg;
    if (h < 0)
        h += 360;
    const double len = std::hypot(x, y);
    // clamp would pass a NaN through, so a NaN length is sent to the centre first.
    const double rel = std::isnan(len) ? 0.0 : std::clamp(len, 0.0, 1.0);
    const Srgb255 c = oklchToSrgb255(lightness, rel * maxChromaForLH(lightness, h), h);
    return QColor(c[0], c[1], c[2]);
}

// m_config is declared before m_arc, so it is already filled when arcConfig reads it; the config
// parameter has been moved from by then.
OklchColorPicker::OklchColorPicker(OklchColorPickerConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_arc(new ColorWheelArc(arcConfig(m_config), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_arc);
    // A double tap reports three times: the wheel, the arc, then the tap.
    connect(m_arc, &ColorWheelArc::wheelChanged, this, &OklchColorPicker::report);
    connect(m_arc, &ColorWheelArc::arcChanged, this, &OklchColorPicker::report);
    connect(m_arc, &ColorWheelArc::doubleTapped, this, &OklchColorPicker::report);
}

void OklchColorPicker::setConfig(OklchColorPickerConfig config)
{
    m_config = std::move(config);
    m_arc->setConfig(arcConfig(m_config));
}

void OklchColorPicker::setColor(const QColor& color)
{
    if (isDragging())
        return;
    const OklchWheelPosition at = colorToWheelPos(color);
    m_arc->setPosition(at.x, at.y, at.arcValue);
}

bool OklchColorPicker::isDragging() const { return m_arc->state().isDragging(); }

QColor OklchColorPicker::currentColor() const
{
    const ColorWheelArcState& s = m_arc->state();
    return wheelPosToColor(s.wheelX(), s.wheelY(), s.arcValue());
}

void OklchColorPicker::report()
{
    // A copy: the callback may rebuild the picker with a new one.
    if (const auto onChanged = m_config.onChanged)
        onChanged(currentColor());
}

RgbPickerFactory oklchRgbPickerFactory(double side)
{
    return [side](int initial, std::function<void(int)> onChange, QWidget* parent) -> QWidget* {
        OklchColorPickerConfig config;
        config.color = QColor::fromRgb(QRgb(initial & 0xFFFFFF));
        config.side = side;
        config.onChanged = [onChange = std::move(onChange)](const QColor& color) {
            // Calling an empty std::function throws, so a factory user may leave the callback out.
            if (!onChange)
                return;
            const Rgb8 c(color);
            // Packs the bytes as 0xRRGGBB: 255, 128, 0 gives 0xFF8000.
            onChange((c.r8() << 16) | (c.g8() << 8) | c.b8());
        };
        return new OklchColorPicker(std::move(config), parent);
    };
}

} // namespace velto
