/*
 * Puts the user's edits, the mixer's weight and the values heard over OSC into one PipMixModel,
 * and draws the slider, knobs and icon back from it in refresh(). Edits and mixer changes also
 * send the model's messages through the binding, while heard values only update what is shown.
 * Sizes are set apart from values, in applyTokens(), which runs again when the grid or the parent
 * changes.
 */
#include "app/send/sources/send_overlay_compact_controls.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/controls/inputs/release_watch.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_binding.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

using Key = PipMixModel::Key;

// The slider counts to 100 while the model holds alpha as 0 to 1, so position 25 is alpha 0.25.
constexpr double kSliderMax = 100;

RotaryKnobConfig keyKnob(const QString& label, double max, const QString& address)
{
    RotaryKnobConfig c;
    c.min = 0;
    c.max = max;
    c.value = 0;
    c.format = QStringLiteral("%.0f");
    c.label = label;
    c.defaultValue = 0;
    c.integer = true;
    c.oscAddress = address;
    return c;
}

} // namespace

KeyReverseIcon::KeyReverseIcon(QWidget* parent)
    : QWidget(parent)
{
    new TapArea(this, [this] { emit tapped(); });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyReverseIcon::setOn(bool on)
{
    repaintOnChange(this, m_on, on);
}

void KeyReverseIcon::setGlyphSize(int size)
{
    if (size == m_size)
        return;
    m_size = size;
    // The size policy is fixed, so the layout must read sizeHint() again for the new size to take
    // effect.
    updateGeometry();
    update();
}

void KeyReverseIcon::paintEvent(QPaintEvent*)
{
    // A drop, half filled: the usual sign for inverted colours.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(m_on ? kOn : kOff);
    const qreal s = std::min(width(), height());
    const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
    const qreal cx = box.center().x();
    // In a box of 100 the radius is 30 and the centre lies at 62: the tip is at 10 and the bottom
    // at 92, which leaves room for half of the 8 wide outline.
    const qreal r = s * 0.3;
    const qreal cy = box.top() + s * 0.62;
    QPainterPath drop;
    drop.moveTo(cx, box.top() + s * 0.1);
    drop.cubicTo(cx + r * 0.55, cy - r * 1.1, cx + r, cy - r * 0.55, cx + r, cy);
    // A negative sweep runs clockwise in Qt, from the right side through the bottom to the left.
    drop.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), 0, -180);
    drop.cubicTo(cx - r, cy - r * 0.55, cx - r * 0.55, cy - r * 1.1, cx, box.top() + s * 0.1);
    // The minimum of 1.2 takes over in boxes smaller than 15, where 8 % would be a thinner line.
    p.setPen(QPen(colour, std::max(1.2, s * 0.08)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(drop);
    QPainterPath right;
    // Reaches past the drop on the right; the intersection below trims it to the right half.
    right.addRect(QRectF(cx, box.top(), s, s));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(drop.intersected(right));
}

// m_send and m_layer are declared and set first because addressOf(), called while the knobs are
// built, reads them.
SendOverlayCompactControls::SendOverlayCompactControls(int send, int layer, double weight, bool inGroup,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_send(send)
    , m_layer(layer)
    , m_model(weight, inGroup)
    , m_binding(new OscBinding(this, {}, OscBindingOptions::sendOnly()))
    , m_slider(new NeumorphicSlider)
    , m_yKnob(new RotaryKnob(keyKnob(QStringLiteral("Y Key"), PipMixModel::kMaxYKey, addressOf(Key::yKey))))
    , m_cKnob(new RotaryKnob(keyKnob(QStringLiteral("C Key"), PipMixModel::kMaxCKey, addressOf(Key::cKey))))
    , m_reverse(new KeyReverseIcon)
    , m_row(new QHBoxLayout(this))
    , m_column(new QVBoxLayout)
{
    m_row->addStretch(1);
    m_row->addWidget(m_slider, 0, Qt::AlignVCenter);
    m_row->addLayout(m_column);
    m_row->addStretch(1);
    m_column->addStretch(1);
    m_column->addWidget(m_yKnob, 0, Qt::AlignHCenter);
    m_column->addWidget(m_cKnob, 0, Qt::AlignHCenter);
    m_column->addWidget(m_reverse, 0, Qt::AlignHCenter);
    m_column->addStretch(1);

    connect(m_yKnob, &RotaryKnob::changed, this, &SendOverlayCompactControls::changeYKey);
    connect(m_cKnob, &RotaryKnob::changed, this, &SendOverlayCompactControls::changeCKey);
    // The icon only reports a tap. The new state is the opposite of the model's, and refresh()
    // then shows it.
    connect(m_reverse, &KeyReverseIcon::tapped, this, [this] { changeKeyReverse(!m_model.keyReverse()); });
    // The slider keeps the user's position while pressed; once released it
    // shows the alpha in force again (the weight, inside a group).
    new ReleaseWatch(m_slider, [this] { refresh(); });

    m_listeners.applyOnFrame(this);
    auto& model = m_model;
    auto listen = [this](Key key, auto handle) {
        m_listeners.addRegistered(addressOf(key), OscListener([this, handle](const OscArgs& args) {
                                      // Nothing is sent from here, so an echo of our own message
                                      // cannot start another round of sending.
                                      if (handle(args))
                                          refresh();
                                  }));
    };
    // What is heard for enabled is ignored, because the model derives that value from the alpha or
    // weight and the two keys.
    m_listeners.addRegistered(addressOf(Key::enabled), OscListener([](const OscArgs&) {}));
    listen(Key::opaqueBlend, [&model](const OscArgs& a) { return model.receiveBlend(a); });
    listen(Key::alpha, [&model](const OscArgs& a) { return model.receiveAlpha(a); });
    listen(Key::yKey, [&model](const OscArgs& a) { return model.receiveYKey(a); });
    listen(Key::cKey, [&model](const OscArgs& a) { return model.receiveCKey(a); });
    m_listeners.seed();

    // Gives the slider its range and callback; the refresh() after it also brings the knobs and
    // the icon in line with the model, whatever the seeding changed.
    applyTokens();
    refresh();
}

SendOverlayCompactControls::~SendOverlayCompactControls() = default;

double SendOverlayCompactControls::knobSizeFor(double u)
{
    // A unit of 16 gives 58.88; 10 would give 36.8 and is raised to 44, and 20 would give 73.6 and
    // is cut to 68.
    return std::clamp(4 * u * 0.92, 44.0, 68.0);
}

void SendOverlayCompactControls::setMix(double weight, bool inGroup)
{
    switch (m_model.setMix(weight, inGroup)) {
    case PipMixModel::Resend::all:
        send(m_model.allMessages());
        break;
    case PipMixModel::Resend::alphaOnly:
        send(m_model.alphaMessages());
        break;
    case PipMixModel::Resend::nothing:
        break;
    }
    // Needed even when nothing was sent: a step from 0.5 to 0.50005 is below the tolerance, yet
    // the model has stored it.
    refresh();
}

void SendOverlayCompactControls::sendAll(bool shownChanged)
{
    if (shownChanged)
        refresh();
    send(m_model.allMessages());
}

void SendOverlayCompactControls::changeAlpha(double v)
{
    // Inside a group this stores the cell's own alpha but still sends the weight: with a weight of
    // 0.3, a drag to 0.8 keeps 0.8 for later and sends 0.3.
    sendAll(m_model.setAlpha(v));
}

void SendOverlayCompactControls::changeYKey(double v)
{
    sendAll(m_model.setYKey(v));
}

void SendOverlayCompactControls::changeCKey(double v)
{
    sendAll(m_model.setCKey(v));
}

void SendOverlayCompactControls::changeKeyReverse(bool on)
{
    sendAll(m_model.setKeyReverse(on));
}

void SendOverlayCompactControls::send(const QList<PipMixModel::Message>& messages)
{
    // Each echo runs this block's own listeners before the next message.
    const QPointer<SendOverlayCompactControls> alive(this);
    // Marked before the first message, so a setMix() call set off by an echo compares with the
    // weight now going out.
    m_model.markSent();
    for (const auto& m : messages) {
        // An echo may delete this widget, and m_binding must not be touched after that. The list
        // itself belongs to the caller's expression and outlives the loop.
        if (!alive)
            return;
        (void)m_binding->sendOsc(m.value, addressOf(m.key));
    }
}

void SendOverlayCompactControls::refresh()
{
    // Starting from the current config keeps the range, size and callback set by applyTokens().
    NeumorphicSliderConfig c = m_slider->config();
    c.value = m_model.effectiveAlpha() * kSliderMax;
    m_slider->setConfig(c);
    // A knob that already shows the value, as after the user's own turn, is left alone.
    if (std::abs(m_yKnob->value() - m_model.yKey()) > PipMixModel::kEpsilon)
        m_yKnob->setValue(m_model.yKey());
    if (std::abs(m_cKnob->value() - m_model.cKey()) > PipMixModel::kEpsilon)
        m_cKnob->setValue(m_model.cKey());
    m_reverse->setOn(m_model.keyReverse());
}

void SendOverlayCompactControls::applyTokens()
{
    const GridTokens tokens = GridProvider::of(this);
    const double u = tokens.u();
    const double k = knobSizeFor(u);
    const int half = int(std::lround(0.5 * u));
    m_row->setContentsMargins(half, half, half, half);
    m_row->setSpacing(half);
    m_column->setSpacing(half);

    NeumorphicSliderConfig s = m_slider->config();
    s.min = 0;
    s.max = kSliderMax;
    s.defaultValue = kSliderMax;
    s.axis = SliderAxis::vertical;
    // Grows with the two knobs beside it: a unit of 16 gives knobs of 58.88 and a length of
    // 169.76.
    s.length = 2 * k + 2 * u + 20;
    s.trackThickness = 8;
    s.thumbLength = 24;
    s.divisions = 10;
    s.value = m_model.effectiveAlpha() * kSliderMax;
    s.onChanged = [this](double v) { changeAlpha(v / kSliderMax); };
    m_slider->setConfig(s);

    for (RotaryKnob* knob : {m_yKnob, m_cKnob}) {
        // Only the size and label style change; the range, format and address from keyKnob() stay.
        RotaryKnobConfig c = knob->config();
        c.diameter = k;
        c.labelStyle = tokens.textLabel();
        knob->setConfig(c);
    }
    const qreal labelSize = tokens.textLabel().fontSize();
    // Without a usable font size 11 is assumed, which gives a glyph of 18, the icon's initial
    // size.
    m_reverse->setGlyphSize(int(std::lround(1.6 * (labelSize > 0 ? labelSize : 11))));
}

bool SendOverlayCompactControls::event(QEvent* event)
{
    if (event->type() == GridProvider::changeEventType() || event->type() == QEvent::ParentChange)
        applyTokens();
    return QWidget::event(event);
}

} // namespace velto
