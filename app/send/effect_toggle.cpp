#include "app/send/effect_toggle.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/osc_widget_binding.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr qreal kPillRadius = 5;
constexpr qreal kPillWidthUnits = 4;
constexpr qreal kPillHeightUnits = 2.2;
constexpr qreal kToggleGapUnits = 0.4;
constexpr QRgb kOnFill = 0xFFD83A34;
constexpr QRgb kOnText = 0xFFFFFFFF;
constexpr QRgb kOffFill = 0xFF1E1E21;
constexpr QRgb kOffBorder = 0xFF5C5C62;
constexpr QRgb kOffText = 0xFF9A9AA0;

int ceilToInt(qreal v)
{
    return int(std::ceil(v));
}

} // namespace

EffectToggle::EffectToggle(QString label, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_binding(new OscAddressMixin(this, [this](const OscArgs& args) { return onOscMessage(args); }))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

EffectToggle::~EffectToggle() = default;

QString EffectToggle::oscAddress() const
{
    return m_binding->oscAddress();
}

OscStatus EffectToggle::onOscMessage(const OscArgs& args)
{
    // The device speaks 0 and 1 here; a boolean or a real is another
    // parameter's value and must not flip the switch.
    if (args.isEmpty() || !args.first().isInt())
        return OscStatus::error;
    setOn(args.first().toInt() != 0);
    return OscStatus::ok;
}

void EffectToggle::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

void EffectToggle::toggle()
{
    setOn(!m_on);
    if (m_binding->oscAddress().isEmpty())
        return;
    try {
        m_binding->sendOsc(OscArg(m_on ? 1 : 0));
    } catch (const OscSendError& e) {
        // An address that cannot go on the wire is the page's fault; the
        // switch still shows the user's choice.
        debugPrint(QStringLiteral("OSC send failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

QRectF EffectToggle::pillRect() const
{
    const GridTokens tokens = GridProvider::of(this);
    const qreal u = tokens.u();
    const qreal top = tokens.labelLineHeight() + kToggleGapUnits * u;
    const qreal w = kPillWidthUnits * u;
    return {(width() - w) / 2, top, w, kPillHeightUnits * u};
}

QSize EffectToggle::sizeHint() const
{
    const GridTokens tokens = GridProvider::of(this);
    const qreal u = tokens.u();
    const qreal labelWidth = QFontMetricsF(tokens.textLabel().font()).horizontalAdvance(m_label);
    const qreal w = std::max(labelWidth, kPillWidthUnits * u);
    const qreal h = tokens.labelLineHeight() + (kToggleGapUnits + kPillHeightUnits) * u;
    return {ceilToInt(w), ceilToInt(h)};
}

void EffectToggle::paintEvent(QPaintEvent*)
{
    const GridTokens tokens = GridProvider::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const TextStyle labelStyle = tokens.textLabel();
    p.setFont(labelStyle.font());
    p.setPen(labelStyle.color);
    p.drawText(QRectF(0, 0, width(), tokens.labelLineHeight()), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
               m_label);

    const QRectF pill = pillRect();
    QPainterPath path;
    path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius, kPillRadius);
    if (m_on) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kOnFill));
    } else {
        p.setPen(QPen(QColor::fromRgba(kOffBorder), 1));
        p.setBrush(QColor::fromRgba(kOffFill));
    }
    p.drawPath(path);

    TextStyle stateStyle = tokens.textCaption();
    stateStyle.weight = 600;
    p.setFont(stateStyle.font());
    p.setPen(QColor::fromRgba(m_on ? kOnText : kOffText));
    p.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, m_on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void EffectToggle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void EffectToggle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            toggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace velto
