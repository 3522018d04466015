/*
 * Shows a value as a knob with a caption and lets the pointer change it. The configuration is
 * copied into a model that holds the live value; gesture signals drive the model, and painting
 * reads the value back from it. A press only arms the knob, and the drag starts once sideways
 * travel passes a threshold. Dragging and resetting emit changed, while setConfig and setValue
 * update the knob without emitting it.
 */
#include "app/controls/rotary_knob.h"

#include "app/controls/grid_provider.h"
#include "app/controls/knob_gesture.h"
#include "app/controls/knob_value_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

// The caption sits this much higher than its place under the knob.
constexpr double kCaptionLift = 4.0;
// Multiplied by the diameter to size the value text: a knob of 100 gives 14.
constexpr double kValueFontFactor = 0.14;

int ceilToInt(double x)
{
    if (!std::isfinite(x) || x <= 0.0)
        return 0;
    // The cap keeps the conversion within the range of int; NaN, infinite and non-positive sizes
    // have already become 0.
    return int(std::ceil(std::min(x, 1e6)));
}

} // namespace

RotaryKnob::RotaryKnob(RotaryKnobConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_gesture(new KnobGesture(this))
    , m_noise(knobNoiseImage())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Range, format and snapping go into the model before the value, the same order as in
    // setConfig.
    applyConfigToModel();
    m_model.resetValue(m_config.value);

    connect(m_gesture, &KnobGesture::panStarted, this, &RotaryKnob::onPanStart);
    connect(m_gesture, &KnobGesture::panUpdated, this, &RotaryKnob::onPanUpdate);
    connect(m_gesture, &KnobGesture::panEnded, this, &RotaryKnob::onPanEnd);
    connect(m_gesture, &KnobGesture::longPressed, this, &RotaryKnob::resetToDefault);
    connect(m_gesture, &KnobGesture::doubleTapped, this, &RotaryKnob::onDoubleTap);
}

RotaryKnob::~RotaryKnob() = default;

void RotaryKnob::applyConfigToModel()
{
    m_model.setRange(m_config.min, m_config.max);
    m_model.setFormat(m_config.format);
    m_model.setInteger(m_config.integer);
    m_model.setAllowedValues(m_config.allowedValues);
    m_model.setSnapConfig(m_config.snapConfig);
    m_model.setSegments(m_config.segments);
}

void RotaryKnob::setConfig(RotaryKnobConfig config)
{
    // Both comparisons need the old configuration, so they come before the move. A drag changes
    // the model but not m_config, so the value is compared with the last one configured, not with
    // the one on display.
    const bool valueChanged = !(config.value == m_config.value);
    // These are the inputs of sizeHint that come from the configuration; other changes only need a
    // repaint.
    const bool layoutChanged = config.diameter != m_config.diameter || config.label != m_config.label
        || config.labelStyle != m_config.labelStyle;
    m_config = std::move(config);
    applyConfigToModel();
    if (valueChanged)
        m_model.setValue(m_config.value);
    if (layoutChanged)
        updateGeometry();
    update();
}

void RotaryKnob::setValue(double value)
{
    // Going through setConfig with a full copy keeps a single path for updates.
    RotaryKnobConfig next = m_config;
    next.value = value;
    setConfig(std::move(next));
}

KnobPainter RotaryKnob::painterFor(double devicePixelRatio) const
{
    KnobPainter painter;
    painter.position = m_model.normalizedFromValue(m_model.value());
    painter.bipolar = m_config.bipolar;
    if (m_config.bipolar)
        painter.zeroPosition = m_model.normalizedFromValue(0.0);
    painter.ticks.reserve(m_config.snapConfig.snapPoints.size());
    // Ticks use the same normalized scale as the position, so a tick and the value at its snap
    // point coincide.
    for (double p : m_config.snapConfig.snapPoints)
        painter.ticks.push_back(m_model.normalizedFromValue(p));
    painter.noise = m_noise;
    painter.devicePixelRatio = devicePixelRatio;
    return painter;
}

QRectF RotaryKnob::knobRect() const
{
    const double d = m_config.diameter;
    // The knob sits at the top and is centred sideways: a diameter of 100 in a width of 120 starts
    // at x = 10.
    return {(width() - d) / 2.0, 0.0, d, d};
}

TextStyle RotaryKnob::captionStyle() const
{
    // A style set in the configuration wins over the grid's label style, and the fixed fallback
    // serves knobs with no provider above.
    if (m_config.labelStyle)
        return *m_config.labelStyle;
    if (const std::optional<GridTokens> tokens = GridProvider::maybeOf(this))
        return tokens->textLabel();
    TextStyle fallback;
    fallback.family = QStringLiteral("DINPro");
    fallback.size = 14;
    fallback.weight = 400;
    fallback.color = Qt::white;
    return fallback;
}

double RotaryKnob::captionHeight() const
{
    if (m_config.label.isEmpty())
        return 0.0;
    const TextStyle style = captionStyle();
    // A style with its own line height gives font size times that factor; otherwise the font's
    // metrics decide.
    return style.height ? style.fontSize() * *style.height : QFontMetricsF(style.font()).height();
}

QSize RotaryKnob::sizeHint() const
{
    double w = m_config.diameter;
    if (!m_config.label.isEmpty())
        w = std::max(w, QFontMetricsF(captionStyle().font()).horizontalAdvance(m_config.label));
    // The caption's lift is not subtracted: with diameter 100 and a caption of 20 the hint is 120,
    // while the caption is drawn from 96 to 116.
    return {ceilToInt(w), ceilToInt(m_config.diameter + captionHeight())};
}

QSize RotaryKnob::minimumSizeHint() const
{
    return sizeHint();
}

void RotaryKnob::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF square = knobRect();
    // Rendering into an image of a higher pixel ratio than the window's
    // shows up in the device transform only, so take the larger of the two.
    const QTransform toDevice = p.deviceTransform();
    // The hypotenuse is the length of a transformed horizontal unit, so the scale comes out right
    // under rotation as well.
    const double dpr = std::max(p.device()->devicePixelRatioF(), std::hypot(toDevice.m11(), toDevice.m12()));

    // The knob is painted from the origin of its own square; restoring brings back widget
    // coordinates for the texts.
    p.save();
    p.translate(square.topLeft());
    painterFor(dpr).paint(p, square.size());
    p.restore();

    p.setRenderHint(QPainter::TextAntialiasing);
    paintKnobValueText(p, square, valueText(), m_config.diameter * kValueFontFactor, isSnapCaptured());

    if (!m_config.label.isEmpty()) {
        const TextStyle style = captionStyle();
        p.setFont(style.font());
        p.setPen(style.color);
        const QRectF caption(0.0, m_config.diameter - kCaptionLift, width(), captionHeight());
        p.drawText(caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_config.label);
    }
}

void RotaryKnob::onPanStart(QPointF windowPos)
{
    m_state = KnobState::armed;
    m_startPosition = m_model.beginDrag();
    m_startX = windowPos.x();
    update();
}

void RotaryKnob::onPanUpdate(QPointF windowPos, Qt::KeyboardModifiers modifiers)
{
    // Updates that arrive without a start, or after the end, are ignored.
    if (m_state == KnobState::idle)
        return;
    // Only sideways travel turns the knob.
    const double dx = windowPos.x() - m_startX;
    if (m_state == KnobState::armed && std::abs(dx) > kDragStartPixels) {
        // Set once per press, so gestureStarted is emitted once and ahead of the drag's first
        // changed.
        m_state = KnobState::dragging;
        emit gestureStarted();
    }
    if (m_state != KnobState::dragging)
        return;
    // The first 3 px count too, so the value jumps by them when the drag
    // begins and the knob stays under the pointer's full travel.
    const double n = std::clamp(m_startPosition + dx / kDragPixels, 0.0, 1.0);
    const bool bypass = modifiers.testFlag(Qt::ControlModifier);
    // n is the start position plus the whole travel since the press: from 0.5, a quarter of
    // kDragPixels to the right gives 0.75. Travel past either end is clamped but still counted, so
    // the pointer must come back over it before the value moves.
    m_model.dragTo(n, bypass);
    update();
    emit changed(m_model.value());
}

void RotaryKnob::onPanEnd()
{
    // Remembered before the state is cleared, so that a press that never became a drag emits no
    // gestureEnded, just as it emitted no gestureStarted.
    const bool wasDragging = m_state == KnobState::dragging;
    m_state = KnobState::idle;
    m_model.endDrag();
    update();
    if (wasDragging)
        emit gestureEnded();
}

void RotaryKnob::resetToDefault()
{
    // Without a default value the gesture does nothing and emits nothing.
    if (!m_config.defaultValue)
        return;
    m_model.setValue(*m_config.defaultValue);
    update();
    emit changed(m_model.value());
}

void RotaryKnob::onDoubleTap()
{
    m_pinned = !m_pinned;
    emit pinnedChanged(m_pinned);
}

} // namespace velto
