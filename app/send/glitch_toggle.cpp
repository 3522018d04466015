/*
 * Draws a labelled on/off box and keeps its state in step with an integer register. User taps and
 * device messages both end in setOn, which repaints on a change, but only a tap goes on to send. A
 * device value is therefore never echoed back. Size, painting and hit testing share the same box
 * geometry, worked out from the current grid tokens on each call.
 */
#include "app/send/glitch_toggle.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/osc_widget_binding.h"
#include "app/send/glitch_chip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr glitch::ChipColors kOn{0xFFFF6B6B, 0xFFFF6B6B, 0xFFFFFFFF};

// Both texts are handed to the measurement whatever the state, so the box keeps its size when the
// toggle flips.
const QStringList& stateTexts()
{
    static const QStringList texts{QStringLiteral("ON"), QStringLiteral("OFF")};
    return texts;
}

// With a unit of 8 the two padding arguments are 12 and 4.
QSizeF boxSize(const GridTokens& tokens)
{
    const qreal u = tokens.u();
    return glitch::chipSize(tokens, stateTexts(), 1.5 * u, 0.5 * u);
}

} // namespace

GlitchToggle::GlitchToggle(QString label, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_binding(new OscAddressMixin(this, [this](const OscArgs& args) { return onOscMessage(args); }))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

GlitchToggle::~GlitchToggle() = default;

OscStatus GlitchToggle::onOscMessage(const OscArgs& args)
{
    // The register takes whole numbers; a boolean or a real is refused.
    if (args.isEmpty() || !args.first().isInt())
        return OscStatus::error;
    // Any nonzero number turns it on: 1, 5 and -1 all do, and only 0 turns it off.
    setOn(args.first().toInt() != 0);
    return OscStatus::ok;
}

void GlitchToggle::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

void GlitchToggle::toggle()
{
    // The state flips first because the message below is built from the new m_on: a tap on an off
    // toggle sends 1. Without an address the flip stays local.
    setOn(!m_on);
    if (m_binding->oscAddress().isEmpty())
        return;
    // A failed send is logged and the new state stays. Catching it here also keeps the exception
    // from escaping through Qt's event handling.
    try {
        m_binding->sendOsc(OscArg(m_on ? 1 : 0));
    } catch (const OscSendError& e) {
        debugPrint(QStringLiteral("OSC send failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

QRectF GlitchToggle::boxRect() const
{
    const GridTokens tokens = GridProvider::of(this);
    return {QPointF(0, glitch::labelBlockHeight(tokens)), boxSize(tokens)};
}

QSize GlitchToggle::sizeHint() const
{
    const GridTokens tokens = GridProvider::of(this);
    // The wider of label and box sets the width. Rounding up keeps fractions from being cut off:
    // 40.2 becomes 41.
    const qreal labelWidth =
        0.5 * tokens.u() + QFontMetricsF(tokens.textLabel().font()).horizontalAdvance(m_label);
    const QSizeF box = boxSize(tokens);
    return {int(std::ceil(std::max(labelWidth, box.width()))),
            int(std::ceil(glitch::labelBlockHeight(tokens) + box.height()))};
}

void GlitchToggle::paintEvent(QPaintEvent*)
{
    const GridTokens tokens = GridProvider::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    glitch::paintLabel(p, m_label, width(), tokens);
    glitch::paintChip(p, boxRect(), m_on ? QStringLiteral("ON") : QStringLiteral("OFF"),
                      m_on ? kOn : glitch::kChipOff, tokens);
}

void GlitchToggle::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on the box arms the toggle; a press on the label goes to the base class.
    if (event->button() == Qt::LeftButton && boxRect().contains(event->position())) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void GlitchToggle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        // Disarmed before the position is checked, so dragging off the box and releasing cancels
        // the tap and leaves nothing armed for later.
        m_pressed = false;
        event->accept();
        if (boxRect().contains(event->position()))
            toggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace velto
