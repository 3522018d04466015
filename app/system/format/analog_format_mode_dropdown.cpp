/*
 * Shows two device flags as one three-way dropdown and writes a choice back as both flags. The two
 * booleans decide the mode shown: device messages and user choices change them, and apply() then
 * hands the dropdown a fresh config built from mode(). The flags must be set before apply() runs,
 * because it reads them anew. Device values reach the flags through the listeners, choices through
 * select().
 */
#include "app/system/format/analog_format_mode_dropdown.h"

#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"

namespace velto {
namespace {

const QMap<AnalogFormatMode, QString> kLabels{
    {AnalogFormatMode::progressive, QStringLiteral("Progressive")},
    {AnalogFormatMode::interlaced, QStringLiteral("Interlaced")},
    {AnalogFormatMode::composite, QStringLiteral("Composite")},
};

} // namespace

std::optional<bool> analogFlagFrom(const OscArgs& args)
{
    if (args.isEmpty())
        return std::nullopt;
    const OscArg& x = args.first();
    if (x.isBool())
        return x.toBool();
    // Compared with zero, so 0.5 and -1 count as true. The number 2 is true as well, while the
    // text "2" gives nothing.
    if (x.isNumber())
        return x.toReal() != 0;
    const QString text = (x.isString() ? x.toString() : x.toText()).toUpper();
    if (text == QLatin1String("T") || text == QLatin1String("TRUE") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("F") || text == QLatin1String("FALSE") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

AnalogFormatModeDropdown::AnalogFormatModeDropdown(bool enabled, double width, double fontSize, QWidget* parent)
    : PlacingWidget(parent)
    , m_enabled(enabled)
    , m_width(width)
    , m_fontSize(fontSize)
    , m_inner(new NeumorphicDropdown<AnalogFormatMode>({}, this))
    // The address of this place: registered, answered ok, otherwise unused.
    , m_binding(new OscBinding(this, [](const OscArgs&) { return OscStatus::ok; }))
{
    auto& registry = OscRegistry::instance();
    for (const QString& a : {kInterlaced, kComposite})
        registry.registerAddress(a);
    m_listeners.applyOnFrame(this);
    m_listeners.add(kInterlaced, OscListener::bind(this, &AnalogFormatModeDropdown::onInterlaced));
    m_listeners.add(kComposite, OscListener::bind(this, &AnalogFormatModeDropdown::onComposite));
    // A value the registry already holds sets the starting flag; a missing or unreadable one
    // leaves it false.
    if (const OscParam* p = registry.allParams().find(kInterlaced))
        m_interlaced = analogFlagFrom(p->value()).value_or(m_interlaced);
    if (const OscParam* p = registry.allParams().find(kComposite))
        m_composite = analogFlagFrom(p->value()).value_or(m_composite);
    apply();
}

AnalogFormatModeDropdown::~AnalogFormatModeDropdown() = default;

AnalogFormatMode AnalogFormatModeDropdown::mode() const
{
    // Composite is tested first, so it wins even while interlaced is false. If the device clears
    // interlaced first on the way to progressive, the choice stays on composite until the second
    // flag is cleared too.
    if (m_composite)
        return AnalogFormatMode::composite;
    return m_interlaced ? AnalogFormatMode::interlaced : AnalogFormatMode::progressive;
}

void AnalogFormatModeDropdown::setLook(bool enabled, double width, double fontSize)
{
    // Repeated calls with the same look end here and spare a new config and a layout request.
    if (enabled == m_enabled && width == m_width && fontSize == m_fontSize)
        return;
    m_enabled = enabled;
    m_width = width;
    m_fontSize = fontSize;
    apply();
    updateGeometry();
}

void AnalogFormatModeDropdown::apply()
{
    m_inner->setConfig({
        .label = QStringLiteral("Scan / Format"),
        .items = {AnalogFormatMode::progressive, AnalogFormatMode::interlaced, AnalogFormatMode::composite},
        .value = mode(),
        .onChanged = [this](const AnalogFormatMode& m) { select(m); },
        .enabled = m_enabled,
        .showLabel = true,
        .width = m_width,
        .height = kHeight,
        .fontSize = m_fontSize,
        .labels = kLabels,
    });
}

// Choosing the mode already shown sends both flags again.
void AnalogFormatModeDropdown::select(AnalogFormatMode m)
{
    m_composite = m == AnalogFormatMode::composite;
    // Composite sets both flags, interlaced sets this one alone, and progressive clears both.
    m_interlaced = m_composite || m == AnalogFormatMode::interlaced;
    apply();
    // The copy keeps the second send on the value chosen here, whatever happens to the member
    // during the first send.
    const bool composite = m_composite;
    (void)m_binding->sendOsc(OscArg(m_interlaced), kInterlaced);
    (void)m_binding->sendOsc(OscArg(composite), kComposite);
}

void AnalogFormatModeDropdown::onInterlaced(const OscArgs& args)
{
    const std::optional<bool> v = analogFlagFrom(args);
    // An unreadable message keeps the old flag. A value equal to the flag does nothing, so an echo
    // of what select() sent causes no new config.
    if (v && *v != m_interlaced) {
        m_interlaced = *v;
        apply();
    }
}

void AnalogFormatModeDropdown::onComposite(const OscArgs& args)
{
    const std::optional<bool> v = analogFlagFrom(args);
    if (v && *v != m_composite) {
        m_composite = *v;
        apply();
    }
}

QSize AnalogFormatModeDropdown::sizeHint() const
{
    return m_inner->sizeHint();
}

void AnalogFormatModeDropdown::place()
{
    m_inner->setGeometry(rect());
}

} // namespace velto
