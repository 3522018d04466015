/*
 * Couples a colour picker with an OSC address that carries red, green and blue. A change in the
 * picker is stored and sent as three ints; a message from the device is checked, stored and shown
 * in the picker. The picker's gesture signals tell the binding when a drag starts and ends, and
 * device values are ignored while it lasts.
 */
#include "app/send/text/osc_color_control.h"

#include "app/color/color_wheel_arc.h"
#include "app/color/oklch_color_picker.h"
#include "app/link/osc_binding.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velto {
namespace {

// A channel from the device: whole numbers as they are, reals truncated
// toward zero, both clamped to a byte. NaN is no channel at all.
std::optional<int> channelOf(const OscArg& arg)
{
    if (arg.isInt())
        return int(std::clamp<qint64>(arg.toInt(), 0, 255));
    // NaN has to go before the clamp, which would pass it through to an undefined conversion to
    // int. Otherwise 12.9 gives 12 and 300.0 gives 255.
    if (!arg.isReal() || std::isnan(arg.toReal()))
        return std::nullopt;
    return int(std::trunc(std::clamp(arg.toReal(), 0.0, 255.0)));
}

} // namespace

OscColorControl::OscColorControl(int red, int green, int blue, double pickerSize, QWidget* parent)
    : QWidget(parent)
    , m_color(QColor(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255)))
    , m_size(pickerSize)
    , m_binding(new OscBinding(this, [this](const OscArgs& args) { return onOscMessage(args); }))
{
    OklchColorPickerConfig config;
    config.color = m_color;
    config.side = m_size;
    config.onChanged = [this](const QColor& c) { onColorChanged(c); };
    m_picker = new OklchColorPicker(config, this);
    connect(m_picker->control(), &ColorWheelArc::gestureStarted, m_binding, &OscBinding::beginGesture);
    connect(m_picker->control(), &ColorWheelArc::gestureEnded, m_binding, &OscBinding::endGesture);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picker, 0, Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

OscColorControl::~OscColorControl() = default;

void OscColorControl::setPickerSize(double size)
{
    if (size == m_size)
        return;
    m_size = size;
    // Starting from the picker's present config carries the onChanged callback over to the resized
    // picker.
    OklchColorPickerConfig config = m_picker->config();
    config.side = size;
    m_picker->setConfig(config);
    updateGeometry();
}

QSize OscColorControl::sizeHint() const
{
    return m_picker->sizeHint();
}

void OscColorControl::onColorChanged(const QColor& colour)
{
    // Rebuilt from the three channels, so alpha is dropped and the stored colour is exactly what
    // is sent.
    m_color = QColor(colour.red(), colour.green(), colour.blue());
    update();
    (void)m_binding->sendOsc(OscArgs{m_color.red(), m_color.green(), m_color.blue()});
}

OscStatus OscColorControl::onOscMessage(const OscArgs& args)
{
    // Answered with ok, since the message is not faulty; applying it would pull the colour away
    // under the user's finger.
    if (m_picker->isDragging())
        return OscStatus::ok;
    if (args.size() < 3)
        return OscStatus::error;
    // All channels are read before m_color changes, so 10, 20, NaN is refused whole and leaves the
    // old colour in place. Arguments after the third are ignored.
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> c = channelOf(args[i]);
        if (!c)
            return OscStatus::error;
        rgb[i] = *c;
    }
    m_color = QColor(rgb[0], rgb[1], rgb[2]);
    m_picker->setColor(m_color);
    update();
    return OscStatus::ok;
}

} // namespace velto
