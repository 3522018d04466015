/*
 * Gives the ADC cards their common ground: argument parsing, text, a dimming veil and a base panel
 * that talks to the device. Incoming messages reach a card through listen or listenWhole, and its
 * changes leave through send. Controls come from makeKnob and makeCheckbox, which record them so
 * that applyTokens can resize them when the grid changes.
 */
#include "app/system/adc/adc_panel.h"

#include "app/controls/common/palette.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/controls/inputs/osc_checkbox.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/surfaces/panel.h"
#include "app/formats/firmware_image.h"
#include "app/formats/whole_int32.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velto {
namespace adc {

std::optional<double> number(const OscArg& arg)
{
    // A real keeps its fraction; it only has to have a whole-number reading.
    if (!wholeNumber(arg))
        return std::nullopt;
    return arg.isInt() ? double(arg.toInt()) : arg.toReal();
}

std::optional<int> truncated(const OscArg& arg)
{
    return wholeNumber(arg);
}

// Reads the first `count` arguments and ignores later ones. One unreadable argument rejects the
// whole list, so callers never see a partial result.
std::optional<QList<int>> truncatedList(const OscArgs& args, int count)
{
    if (args.size() < count)
        return std::nullopt;
    QList<int> out;
    for (int i = 0; i < count; ++i) {
        const std::optional<int> v = truncated(args[i]);
        if (!v)
            return std::nullopt;
        out << *v;
    }
    return out;
}

int roundedInto(double v, int min, int max)
{
    // The wire's one rounding; past int32 the nearest end, NaN the low end.
    if (const std::optional<qint32> whole = roundedInt32(v))
        return std::clamp<int>(*whole, min, max);
    return v > 0 ? max : min;
}

} // namespace adc

AdcText::AdcText(QString text, Style style, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AdcText::setGrey(bool grey)
{
    repaintOnChange(this, m_grey, grey);
}

TextStyle AdcText::textStyle() const
{
    const GridTokens tokens = GridProvider::of(this);
    switch (m_style) {
    case Style::label:
        return tokens.textLabel();
    case Style::caption:
        return tokens.textCaption();
    // This style skips the grid tokens and stays at size 14, whatever the grid's unit.
    case Style::fixed14:
        break;
    }
    TextStyle style;
    style.family = GridTokens::kFamily;
    style.size = 14;
    style.color = QColor(Qt::white);
    return style;
}

QSize AdcText::sizeHint() const
{
    const QFontMetricsF metrics(textStyle().font());
    // Width is rounded up and gets one spare pixel: an advance of 40.2 gives 42.
    return {int(std::ceil(metrics.horizontalAdvance(m_text))) + 1, int(std::ceil(metrics.height()))};
}

bool AdcText::event(QEvent* event)
{
    // The font comes from the grid found through the parents, so a new grid or parent can change
    // the size hint; the layout has to ask for it again.
    if (event->type() == GridProvider::changeEventType() || event->type() == QEvent::ParentChange)
        updateGeometry();
    return QWidget::event(event);
}

void AdcText::paintEvent(QPaintEvent*)
{
    const TextStyle style = textStyle();
    QPainter p(this);
    p.setFont(style.font());
    p.setPen(m_grey ? QColor::fromRgba(palette::kDimText) : style.color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

// The veil is a child of the widget it covers and watches that widget's events to follow its size.
// Mouse events pass through it, so the controls beneath stay usable.
AdcVeil::AdcVeil(QWidget* target)
    : QWidget(target)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    target->installEventFilter(this);
    setGeometry(target->rect());
    raise();
}

void AdcVeil::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    // At full opacity there is nothing to paint, so the veil is hidden.
    setVisible(opacity < 1.0);
    update();
}

bool AdcVeil::eventFilter(QObject* watched, QEvent* event)
{
    // A layout request can mean that children were added, so the veil is raised again as well as
    // resized.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void AdcVeil::paintEvent(QPaintEvent*)
{
    QColor veil = QColor::fromRgba(Panel::kDefaultColor);
    // The target seems to fade into the panel because the veil covers it in the panel's colour:
    // opacity 0.4 paints with alpha 0.6.
    veil.setAlphaF(float(1.0 - m_opacity));
    QPainter p(this);
    p.fillRect(rect(), veil);
}

AdcPanel::AdcPanel(QWidget* parent)
    : QWidget(parent)
    , m_sender(new OscBinding(this, {}, OscBindingOptions::fixed(QStringLiteral("/adv"), OscFlow::send)))
{
    m_listeners.applyOnFrame(this);
}

AdcPanel::~AdcPanel() = default;

void AdcPanel::listen(const QString& address, OscListener listener)
{
    m_listeners.addRegistered(address, std::move(listener));
}

// Only the first argument is read. With none, or one that has no whole-number reading, `take` is
// not called and the card keeps its state.
void AdcPanel::listenWhole(const QString& address, std::function<void(int)> take)
{
    listen(address, OscListener([take = std::move(take)](const OscArgs& args) {
        if (const std::optional<int> v = args.isEmpty() ? std::nullopt : adc::truncated(args.first()))
            take(*v);
    }));
}

void AdcPanel::send(const QString& address, const OscArgs& args)
{
    (void)m_sender->sendOsc(args, address, OscEcho::always);
}

// Overwrites the caller's diameter, timing and bound, so a card does its sending from onChanged.
// applyTokens later uses each recorded knob without a check, so a knob must not be deleted before
// its panel.
OscRotaryKnob* AdcPanel::makeKnob(KnobSpec spec)
{
    spec.diameter = adc::kKnobUnits * GridProvider::of(this).u();
    spec.timing = OscSendTiming::none;
    spec.bound = false;
    auto* knob = spec.make();
    m_knobs << knob;
    return knob;
}

OscCheckbox* AdcPanel::makeCheckbox(bool value, std::function<void(bool)> onChanged)
{
    OscCheckboxConfig config;
    config.value = value;
    config.size = adc::kKnobUnits * adc::kCheckboxShare * GridProvider::of(this).u();
    config.onChanged = std::move(onChanged);
    config.oscBindEnabled = false;
    auto* box = new OscCheckbox(std::move(config));
    m_checkboxes << box;
    return box;
}

void AdcPanel::showChecked(OscCheckbox* box, bool value)
{
    OscCheckboxConfig config = box->config();
    // A rebuild takes the value only when it differs from the last one; a
    // box that already shows it is left alone, so it costs no paint.
    if (box->value() != value) {
        // Needed after the user has toggled the box: if the config still says false while the box
        // shows true, setting false again would be ignored. Passing true first makes the false
        // that follows count as a change.
        config.value = !value;
        box->setConfig(config);
    }
    config.value = value;
    box->setConfig(config);
}

bool AdcPanel::event(QEvent* event)
{
    // Each of these events can bring a different grid unit, the parent change because the grid is
    // looked up from the widget.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange
        || event->type() == GridProvider::changeEventType())
        applyTokens();
    return QWidget::event(event);
}

void AdcPanel::applyTokens()
{
    const qreal u = GridProvider::of(this).u();
    for (OscRotaryKnob* knob : std::as_const(m_knobs))
        knob->setDiameter(adc::kKnobUnits * u);
    for (OscCheckbox* box : std::as_const(m_checkboxes)) {
        OscCheckboxConfig config = box->config();
        // Both sides come from the same product, so exact comparison works; an unchanged unit
        // spares the box a rebuild.
        if (config.size == adc::kKnobUnits * adc::kCheckboxShare * u)
            continue;
        config.size = adc::kKnobUnits * adc::kCheckboxShare * u;
        box->setConfig(config);
    }
    updateGeometry();
}

} // namespace velto
