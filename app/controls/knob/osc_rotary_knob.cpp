#include "app/controls/knob/osc_rotary_knob.h"

#include "app/link/debug_log.h"
#include "app/link/network_clock.h"
#include "app/link/osc_widget_binding.h"

#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

namespace velto {

namespace {

// The device takes whole numbers as int32; a value past that range goes out
// as its nearest end rather than wrapped.
qint64 toInt32(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double lo = std::numeric_limits<qint32>::min();
    constexpr double hi = std::numeric_limits<qint32>::max();
    return qint64(std::lround(std::clamp(v, lo, hi)));
}

} // namespace

OscRotaryKnob::OscRotaryKnob(OscRotaryKnobConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    applyModelConfig();
    m_value = quantize(m_config.value);
    setClock(nullptr);

    m_knob = new RotaryKnob(innerConfig(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_knob);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(m_knob, &RotaryKnob::changed, this, &OscRotaryKnob::onUserChange);
    connect(m_knob, &RotaryKnob::aboutToShowDragBar, this, &OscRotaryKnob::refreshShownAddress);
    m_binding = new OscAddressMixin(this, [this](const OscArgs& args) { return onOscMessage(args); });
}

OscRotaryKnob::~OscRotaryKnob() = default;

void OscRotaryKnob::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_clock = clock ? std::move(clock) : systemNetworkClock();
    m_quietTimer = m_clock->createTimer([this] { m_interacting = false; });
}

void OscRotaryKnob::applyModelConfig()
{
    m_math.setRange(m_config.min, m_config.max);
    m_math.setInteger(m_config.integer);
    m_math.setAllowedValues(m_config.allowedValues);
}

double OscRotaryKnob::quantize(double x) const
{
    return m_math.quantize(m_math.clampToRange(x));
}

QString OscRotaryKnob::boundAddress() const
{
    return m_binding ? m_binding->oscAddress() : QString();
}

RotaryKnobConfig OscRotaryKnob::innerConfig() const
{
    RotaryKnobConfig c;
    c.min = m_config.min;
    c.max = m_config.max;
    c.value = m_value;
    // Integer knobs are often given the real knobs' "%.2f"; it shows as "%.0f".
    c.format = (m_config.integer && m_config.format == QLatin1String("%.2f")) ? QStringLiteral("%.0f")
                                                                              : m_config.format;
    c.label = m_config.label;
    c.defaultValue = m_config.defaultValue;
    c.bipolar = m_config.bipolar;
    c.snapConfig = m_config.snapConfig;
    c.segments = m_config.segments;
    c.diameter = m_config.diameter;
    c.integer = m_config.integer;
    c.allowedValues = m_config.allowedValues;
    c.labelStyle = m_config.labelStyle;
    c.oscAddress = m_config.oscAddress.isEmpty() ? boundAddress() : m_config.oscAddress;
    return c;
}

void OscRotaryKnob::setConfig(OscRotaryKnobConfig config)
{
    const bool rangeChanged = config.min != m_config.min || config.max != m_config.max;
    m_config = std::move(config);
    applyModelConfig();
    if (rangeChanged)
        m_value = quantize(m_value);
    m_knob->setConfig(innerConfig());
}

void OscRotaryKnob::refreshShownAddress()
{
    if (m_knob->config().oscAddress != innerConfig().oscAddress)
        m_knob->setConfig(innerConfig());
}

void OscRotaryKnob::showValue(double v)
{
    m_value = v;
    m_knob->setValue(v);
}

void OscRotaryKnob::onUserChange(double v)
{
    m_interacting = true;
    showValue(quantize(v));
    // A value of the user's own replaces whatever was sent before it.
    m_lastSent.reset();
    if (m_config.onChanged)
        m_config.onChanged(m_value);
    if (m_config.sendOnChange)
        doSendOsc();
    // One quiet time from the latest change, not from the first of a burst.
    m_quietTimer->start(std::chrono::milliseconds(kInteractionQuietMs), false);
}

void OscRotaryKnob::setValue(double x, bool emitChanged, bool sendOscNow)
{
    const double q = quantize(x);
    if (std::abs(q - m_value) <= kSameValue)
        return;
    showValue(q);
    // The echo filter is for the last send only; a value applied since
    // then means a later device value equal to that send is news again.
    m_lastSent.reset();
    if (emitChanged && m_config.onChanged)
        m_config.onChanged(m_value);
    if (sendOscNow && m_config.sendOnChange)
        doSendOsc();
}

void OscRotaryKnob::doSendOsc()
{
    m_lastSent = m_value;
    // Without path segments there is no address to send to; the knob then
    // works locally through onChanged.
    if (boundAddress().isEmpty())
        return;
    const OscArg arg = m_config.integer ? OscArg(toInt32(m_value)) : OscArg(m_value);
    try {
        m_binding->sendOsc(arg);
    } catch (const std::exception& e) {
        debugPrint(QStringLiteral("OSC send failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

OscStatus OscRotaryKnob::onOscMessage(const OscArgs& args)
{
    if (args.isEmpty() || !args.first().isNumber())
        return OscStatus::error;
    const double received = args.first().toReal();
    // A NaN has no place on the scale; it must not show as the minimum.
    if (std::isnan(received))
        return OscStatus::error;
    const double q = quantize(received);
    if (m_interacting)
        return OscStatus::ok;
    if (m_lastSent && std::abs(q - *m_lastSent) < kSameValue)
        return OscStatus::ok;
    setValue(q, false);
    return OscStatus::ok;
}

} // namespace velto
