#include "app/controls/inputs/neumorphic_slider_painter.h"

#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/shadow_renderer.h"
#include "app/controls/common/palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <initializer_list>

namespace velto {
namespace {

QColor white(qreal alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QColor black(qreal alpha)
{
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}

// A gradient from `from` to `to` with the colours evenly spaced.
QLinearGradient evenGradient(QPointF from, QPointF to, std::initializer_list<QColor> colors)
{
    QLinearGradient g(from, to);
    const qsizetype n = qsizetype(colors.size());
    qsizetype i = 0;
    for (const QColor& c : colors)
        g.setColorAt(n > 1 ? qreal(i++) / qreal(n - 1) : 0.0, c);
    return g;
}

QPainterPath roundedRect(const QRectF& r, qreal radius)
{
    QPainterPath path;
    const qreal rr = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    path.addRoundedRect(r, rr, rr);
    return path;
}

// Slot, graduations and fill are drawn in (along, across) coordinates: the
// slot runs along x from 0 to L and its centre line is at y = c. A vertical
// slider draws them through a transpose, which maps along onto y from the
// top and keeps every gradient running across the slot.
struct SlotFrame {
    double length;
    double centre;  // the slot's centre line, across
    double half;    // h = T / 2
};

void drawSlot(QPainter& p, const SlotFrame& f)
{
    const double L = f.length, c = f.centre, h = f.half;
    const QRectF outer(QPointF(0, c - h - 1), QPointF(L, c + h + 1));
    p.setPen(Qt::NoPen);
    p.setBrush(evenGradient(outer.topLeft(), outer.bottomLeft(),
                            {QColor(0x58, 0x58, 0x58), QColor(0x48, 0x48, 0x48), QColor(0x38, 0x38, 0x38)}));
    p.drawPath(roundedRect(outer, h + 1));

    const QRectF inner(QPointF(1, c - h), QPointF(L - 1, c + h));
    p.setBrush(evenGradient(inner.topLeft(), inner.bottomLeft(),
                            {QColor(0x1C, 0x1C, 0x1C), QColor(0x14, 0x14, 0x14), QColor(0x10, 0x10, 0x10)}));
    p.drawPath(roundedRect(inner, h));

    const QRectF shade = inner.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(evenGradient(inner.topLeft(), inner.bottomLeft(), {black(0.15), Qt::transparent, white(0.05)})),
                  1.5));
    p.drawPath(roundedRect(shade, h - 0.5));
}

void drawGraduations(QPainter& p, const SlotFrame& f, int divisions)
{
    if (divisions <= 0)
        return;
    for (int i = 0; i <= divisions; ++i) {
        const double q = double(i) / divisions * f.length;
        const bool middle = 2 * i == divisions;
        QPen pen(middle ? QColor(0x66, 0x66, 0x69) : QColor(0x4A, 0x4A, 0x4D), middle ? 1.5 : 1.0);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(q, f.centre - f.half / 2), QPointF(q, f.centre + f.half / 2));
    }
}

void drawValueFill(QPainter& p, const SlotFrame& f, double from, double to, bool dragging)
{
    if (to - from < 1)
        return;
    const double L = f.length;
    const double a = std::clamp(from, 2.0, std::max(2.0, L - 2));
    const double b = std::clamp(to, 2.0, std::max(2.0, L - 2));
    const double inset = f.half - 2;
    if (b <= a || inset <= 0)
        return;
    const QRectF r(QPointF(a, f.centre - inset), QPointF(b, f.centre + inset));
    const QPainterPath path = roundedRect(r, inset);
    const QColor c = sliderFillColor(dragging);
    p.setPen(Qt::NoPen);
    p.setBrush(evenGradient(r.topLeft(), r.bottomLeft(), {towardsBlack(c, 0.15), c, towardsBlack(c, 0.15)}));
    p.drawPath(path);
    p.setBrush(evenGradient(r.topLeft(), r.bottomLeft(), {white(0.25), white(0.05), Qt::transparent}));
    p.drawPath(path);
}

void drawGrip(QPainter& p, QPointF from, QPointF to, qreal width, qreal hairlineAlpha)
{
    QPen pen(QColor(0x2A, 0x2A, 0x2D), width);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(from, to);
    QPen hair(white(hairlineAlpha), 1.0);
    hair.setCapStyle(Qt::RoundCap);
    p.setPen(hair);
    p.drawLine(from - QPointF(0, 1), to - QPointF(0, 1));
}

// The horizontal slider's thumb: a bar standing across the slot.
void drawTBarThumb(QPainter& p, QPointF centre, double thumb, double half)
{
    const double w = 0.64 * thumb, hgt = 2 * (half + 18);
    const QRectF bar(centre.x() - w / 2, centre.y() - hgt / 2, w, hgt);
    const qreal radius = 0.32 * thumb;
    const QPainterPath path = roundedRect(bar, radius);

    ShadowRenderer::drawBlurredPath(p, path.translated(0, 2), QPen(Qt::NoPen), black(0.45), 4);

    QLinearGradient body(bar.topLeft(), bar.topRight());
    const QColor dark(0x48, 0x48, 0x4B), mid(0x5E, 0x5E, 0x62), light(0x7E, 0x7E, 0x82);
    body.setColorAt(0, dark);
    body.setColorAt(0.12, mid);
    body.setColorAt(0.32, light);
    body.setColorAt(0.48, QColor(0x91, 0x91, 0x96));
    body.setColorAt(0.64, light);
    body.setColorAt(0.85, mid);
    body.setColorAt(1, dark);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(path);

    p.save();
    p.setClipPath(path, Qt::IntersectClip);
    QLinearGradient gloss(bar.topLeft(), bar.bottomLeft());
    gloss.setColorAt(0, white(0.2));
    gloss.setColorAt(0.2, white(0.03));
    gloss.setColorAt(0.45, Qt::transparent);
    p.fillRect(bar, gloss);
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(evenGradient(bar.topLeft(), bar.bottomLeft(), {white(0.12), white(0.03), black(0.08)})), 0.75));
    p.drawPath(roundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));

    const double grip = 0.176 * thumb;
    drawGrip(p, centre - QPointF(grip, 0), centre + QPointF(grip, 0), 1.5, 0.06);
}

// The vertical slider's thumb: a capsule over the slot.
void drawCapsuleThumb(QPainter& p, QPointF centre, double thumb, double half)
{
    const double g = half + 5;
    const QRectF cap(centre.x() - g, centre.y() - thumb / 2, 2 * g, thumb);
    const qreal radius = std::min(thumb / 2, g);
    const QPainterPath path = roundedRect(cap, radius);

    ShadowRenderer::drawBlurredPath(p, path.translated(0, 2), QPen(Qt::NoPen), black(0.4), 3);

    p.setPen(Qt::NoPen);
    p.setBrush(evenGradient(cap.topLeft(), cap.topRight(),
                            {QColor(0x55, 0x55, 0x58), QColor(0x4A, 0x4A, 0x4D), QColor(0x3E, 0x3E, 0x41)}));
    p.drawPath(path);

    const QPainterPath rim = roundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(evenGradient(cap.topLeft(), cap.topRight(), {white(0.18), white(0.06), Qt::transparent})), 1));
    p.drawPath(rim);
    p.setPen(QPen(QBrush(evenGradient(cap.topLeft(), cap.topRight(), {Qt::transparent, black(0.06), black(0.12)})), 1));
    p.drawPath(rim);

    drawGrip(p, centre - QPointF(0.6 * g, 0), centre + QPointF(0.6 * g, 0), 1.0, 0.08);
}

} // namespace

QColor sliderFillColor(bool dragging)
{
    return dragging ? QColor::fromRgba(palette::kAccent) : QColor::fromRgba(0xFFE8E8E8);
}

void paintSlider(QPainter& painter, const QSizeF& size, const SliderPaintState& s)
{
    const bool vertical = s.axis == SliderAxis::vertical;
    const double L = s.length;
    const double half = s.trackThickness / 2;
    const double thumb = s.thumbLength;
    const double centreAcross = (vertical ? size.width() : size.height()) / 2;
    const double along = s.normalized * (L - thumb) + thumb / 2;
    // p: the thumb's centre, measured from the left or from the top.
    const double p = vertical ? L - along : along;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    painter.save();
    if (vertical)
        painter.setTransform(QTransform(0, 1, 1, 0, 0, 0), true);
    const SlotFrame frame{L, centreAcross, half};
    drawSlot(painter, frame);
    drawGraduations(painter, frame, s.divisions);
    if (vertical)
        drawValueFill(painter, frame, p, L, s.dragging);
    else
        drawValueFill(painter, frame, 0, p, s.dragging);
    painter.restore();

    if (vertical)
        drawCapsuleThumb(painter, QPointF(centreAcross, p), thumb, half);
    else
        drawTBarThumb(painter, QPointF(p, centreAcross), thumb, half);
    painter.restore();
}

} // namespace velto
