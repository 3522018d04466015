/*
 * Draws a small icon button whose press starts a ripple from the pressed point. The press signal
 * restarts one animation, each of its steps asks for a repaint, and paintEvent() turns its
 * progress into the circle's radius and opacity. The icon is painted last, over the ripple.
 */
#include "app/controls/card/labeled_card_button.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velto {
namespace {

constexpr int kRippleMs = 320;
constexpr qreal kRippleRadius = 4;

} // namespace

LabeledCardButton::LabeledCardButton(Icon icon, const QString& tooltip, QWidget* parent)
    : TapButton(parent)
    , m_icon(icon)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ripple.setStartValue(0.0);
    m_ripple.setEndValue(1.0);
    m_ripple.setDuration(kRippleMs);
    connect(&m_ripple, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &TapButton::downChanged, this, [this](bool down) {
        // A release leaves the ripple running to its end.
        if (!down)
            return;
        // Starting a running animation does nothing, so it is stopped first and a quick second
        // press begins again from 0.
        m_ripple.stop();
        m_ripple.start();
    });
}

QSize LabeledCardButton::sizeHint() const
{
    return QSize(kIconSize + 2 * kSpace, kIconSize + 2 * kSpace);
}

void LabeledCardButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isRippling()) {
        const qreal t = m_ripple.currentValue().toReal();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kRippleRadius, kRippleRadius);
        p.setClipPath(clip);
        // The diagonal reaches every corner from any point inside: about 29.7 pixels for a
        // 21-pixel button. Halfway through, the radius is 14.8 and the alpha 30.
        const qreal reach = std::hypot(qreal(width()), qreal(height()));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, int(std::lround(60 * (1 - t)))));
        p.drawEllipse(pressPosition(), reach * t, reach * t);
        p.setClipping(false);
    }
    QColor colour = QColor::fromRgba(kIconColor);
    if (!isEnabled())
        colour.setAlphaF(0.38f);
    paintIcon(p, m_icon, QRectF(kSpace, kSpace, kIconSize, kIconSize), colour);
}

} // namespace velto
