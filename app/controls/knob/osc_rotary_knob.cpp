#include "app/controls/knob/osc_rotary_knob.h"

#include "app/link/network.h"
#include "app/link/osc_binding.h"

#include <QVBoxLayout>

#include <cmath>

namespace velto {

OscRotaryKnob::OscRotaryKnob(OscRotaryKnobConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    // The inner knob clamps and quantises the initial value itself.
    m_knob = new RotaryKnob(innerConfig(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_knob);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(m_knob, &RotaryKnob::changed, this, &OscRotaryKnob::onUserChange);
    connect(m_knob, &RotaryKnob::aboutToShowDragBar, this, &OscRotaryKnob::refreshShownAddress);
    m_binding = new OscBinding(this, [this](const OscArgs& args) { return onOscMessage(args); },
                                    bindingOptions());
    connect(m_knob, &RotaryKnob::gestureEnded, m_binding, &OscBinding::userReleased);
}

OscBindingOptions OscRotaryKnob::bindingOptions() const
{
    OscBindingOptions options;
    options.bindEnabled = m_config.oscBindEnabled;
    options.timing = m_config.timing;
    options.wire = m_config.knob.integer ? OscWire::int32 : OscWire::float32;
    return options;
}

OscRotaryKnob::~OscRotaryKnob() = default;

double OscRotaryKnob::value() const
{
    return m_knob->value();
}

bool OscRotaryKnob::isInteracting() const
{
    return m_binding->isInteracting();
}

std::optional<double> OscRotaryKnob::lastSent() const
{
    return m_binding->lastSent();
}

void OscRotaryKnob::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_binding->setClock(std::move(clock));
}

double OscRotaryKnob::quantize(double x) const
{
    const KnobValueModel& model = m_knob->model();
    return model.quantize(model.clampToRange(x));
}

QString OscRotaryKnob::boundAddress() const
{
    return m_binding ? m_binding->oscAddress() : QString();
}

RotaryKnobConfig OscRotaryKnob::innerConfig() const
{
    RotaryKnobConfig c = m_config.knob;
    if (m_knob)
        c.value = m_knob->value();
    // Integer knobs are often given the real knobs' "%.2f"; it shows as "%.0f".
    if (c.integer && c.format == QLatin1String("%.2f"))
        c.format = QStringLiteral("%.0f");
    if (c.oscAddress.isEmpty())
        c.oscAddress = boundAddress();
    return c;
}

void OscRotaryKnob::setConfig(OscRotaryKnobConfig config)
{
    const bool rangeChanged = config.knob.min != m_config.knob.min || config.knob.max != m_config.knob.max;
    m_config = std::move(config);
    m_binding->setWire(bindingOptions().wire);
    // The value stays what it is here; the new range then takes it in.
    m_knob->setConfig(innerConfig());
    if (rangeChanged)
        m_knob->setValue(quantize(value()));
}

bool OscRotaryKnob::setDiameter(double diameter)
{
    if (m_config.knob.diameter == diameter)
        return false;
    OscRotaryKnobConfig config = m_config;
    config.knob.diameter = diameter;
    setConfig(std::move(config));
    return true;
}

void OscRotaryKnob::refreshShownAddress()
{
    const RotaryKnobConfig inner = innerConfig();
    if (m_knob->config().oscAddress != inner.oscAddress)
        m_knob->setConfig(inner);
}

void OscRotaryKnob::onUserChange()
{
    // The inner knob already shows what the user made, clamped and
    // quantised; nothing is pushed back into it.
    if (m_config.onChanged)
        m_config.onChanged(value());
    (void)m_binding->userChanged(value());
}

void OscRotaryKnob::setValue(double x, bool emitChanged, bool sendOscNow)
{
    apply(quantize(x), emitChanged, sendOscNow);
}

void OscRotaryKnob::apply(double q, bool emitChanged, bool sendOscNow)
{
    if (std::abs(q - value()) <= kSameValue)
        return;
    m_knob->setValue(q);
    if (emitChanged && m_config.onChanged)
        m_config.onChanged(value());
    // Without path segments the binding sends nothing; the knob then works
    // locally through onChanged. An address that cannot go on the wire (a
    // segment with "#", say) is the page's fault; the binding says so.
    if (sendOscNow)
        (void)m_binding->sendValue(value());
}

OscStatus OscRotaryKnob::onOscMessage(const OscArgs& args)
{
    // A NaN must not show as the minimum: the binding refuses it.
    const std::optional<double> received = OscBinding::numberOf(args);
    if (!received)
        return OscStatus::error;
    apply(quantize(*received), false, false);
    return OscStatus::ok;
}

} // namespace velto
