#include "app/controls/card/labeled_card_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velto {
namespace {

constexpr int kRippleMs = 320;
constexpr qreal kRippleRadius = 4;

// The icons are drawn on a 24-unit grid and scaled to their box.
QPainterPath saveShape()
{
    QPainterPath body;
    body.moveTo(5, 3);
    body.lineTo(17, 3);
    body.lineTo(21, 7);
    body.lineTo(21, 19);
    body.quadTo(21, 21, 19, 21);
    body.lineTo(5, 21);
    body.quadTo(3, 21, 3, 19);
    body.lineTo(3, 5);
    body.quadTo(3, 3, 5, 3);
    body.closeSubpath();
    // The label and the hub are holes in the body.
    body.addRect(QRectF(6, 5.5, 9, 3.5));
    body.addEllipse(QPointF(12, 15.5), 2.8, 2.8);
    body.setFillRule(Qt::OddEvenFill);
    return body;
}

// An open circle of radius r round `centre` from `startDeg`, turning
// clockwise by `sweepDeg`.
QPainterPath arc(const QPointF& centre, qreal r, qreal startDeg, qreal sweepDeg)
{
    QPainterPath p;
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    p.arcMoveTo(box, startDeg);
    p.arcTo(box, startDeg, -sweepDeg);
    return p;
}

QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    p.lineTo(c);
    p.closeSubpath();
    return p;
}

} // namespace

LabeledCardButton::LabeledCardButton(Icon icon, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent)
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
}

QSize LabeledCardButton::sizeHint() const
{
    return QSize(kIconSize + 2 * kSpace, kIconSize + 2 * kSpace);
}

void LabeledCardButton::mousePressEvent(QMouseEvent* event)
{
    if (isEnabled() && event->button() == Qt::LeftButton) {
        m_rippleCentre = event->position();
        m_ripple.stop();
        m_ripple.start();
    }
    QAbstractButton::mousePressEvent(event);
}

void LabeledCardButton::paintIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& colour)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen pen(colour, 2.1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    switch (icon) {
    case Icon::save:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(saveShape());
        break;
    case Icon::history:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc(QPointF(13, 12), 8, 180, 300));
        p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QList<QPointF>{{13, 7.5}, {13, 12.5}, {16.5, 14.5}});
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(triangle({1.5, 11}, {8.5, 11}, {5, 15.5}));
        break;
    case Icon::restart:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc(QPointF(12, 13.5), 7, 90, 300));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(triangle({12.5, 3}, {12.5, 10}, {8, 6.5}));
        break;
    }
    p.restore();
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
        const qreal reach = std::hypot(qreal(width()), qreal(height()));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, int(std::lround(60 * (1 - t)))));
        p.drawEllipse(m_rippleCentre, reach * t, reach * t);
        p.setClipping(false);
    }
    QColor colour = QColor::fromRgba(kIconColor);
    if (!isEnabled())
        colour.setAlphaF(0.38f);
    paintIcon(p, m_icon, QRectF(kSpace, kSpace, kIconSize, kIconSize), colour);
}

} // namespace velto
