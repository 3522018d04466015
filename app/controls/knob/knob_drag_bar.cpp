#include "app/controls/knob/knob_drag_bar.h"

#include "app/controls/text/text_style.h"
#include "app/controls/common/palette.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

constexpr QRgb kSurface = 0xFF535355;
constexpr QRgb kRangeText = 0xFF9E9E9E;
constexpr QRgb kAmber = palette::kAccent;
constexpr double kSurfaceRadius = 8.0;
constexpr double kRowGap = 6.0;
// Half the width of a notch's foot and its height above the bar.
constexpr double kNotchHalf = 4.5;
constexpr double kNotchRise = 4.0;
// Length of a notch side: √(1.95² + 2.95²).
constexpr double kNotchSide = 3.5362;

QColor whiteAlphaByte(double b)
{
    return QColor(255, 255, 255, int(std::lround(std::clamp(b, 0.0, 1.0) * 0.5 * 255.0)));
}

QPointF lightDirection(double azimuth, double polar)
{
    return {std::cos(azimuth) * std::sin(polar), -std::sin(polar) * std::sin(azimuth)};
}

TextStyle rangeTextStyle()
{
    TextStyle style;
    style.family = QStringLiteral("DINPro");
    style.size = 11;
    style.weight = 400;
    style.color = QColor::fromRgba(kRangeText);
    style.tabularFigures = true;
    return style;
}

} // namespace

QString formatDragBarValue(const KnobValueModel& model, double x)
{
    const ValueFormatSpec spec = model.formatSpec();
    const int width = model.integerDigits() + ((model.minimum() < 0.0 || spec.signFlag) ? 1 : 0);
    const QString text = QString::number(x, 'f', spec.decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point);
    const bool negative = whole.startsWith(QLatin1Char('-'));
    if (negative)
        whole.remove(0, 1);
    const QString sign = negative ? QStringLiteral("-") : (spec.signFlag ? QStringLiteral("+") : QString());
    return (sign + whole).rightJustified(width, QLatin1Char(' ')) + fraction;
}

void DragBarScalePainter::paint(QPainter& p, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0.0) || !(h > 0.0))
        return;
    const QPointF light = lightDirection(lightAzimuth, lightPolar);
    const double range = max - min;

    // Snap points on the scale, linear in the value even for segmented knobs.
    std::vector<double> used;
    if (range > 0.0) {
        for (double point : snapPoints) {
            const double t = (point - min) / range;
            if (t >= 0.0 && t <= 1.0)
                used.push_back(t);
        }
    }

    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    outline.addRect(0, 0, w, h);
    for (double t : used) {
        const double x = t * w;
        QPainterPath notch;
        notch.moveTo(x - kNotchHalf, 0);
        notch.quadTo(x - 3.0, 0, x - 1.95, -1.05);
        notch.lineTo(x, -kNotchRise);
        notch.lineTo(x + 1.95, -1.05);
        notch.quadTo(x + 3.0, 0, x + kNotchHalf, 0);
        notch.closeSubpath();
        outline.addPath(notch);
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Bevel.
    QLinearGradient bevel(0, -5, 0, h + 1);
    bevel.setColorAt(0, QColor::fromRgba(0xFF404040));
    bevel.setColorAt(1, QColor::fromRgba(0xFF585858));
    p.setBrush(bevel);
    p.drawRoundedRect(QRectF(-1, -1, w + 2, h + 2), 3, 3);

    // Groove.
    p.save();
    p.setClipPath(outline);
    QLinearGradient groove(0, -kNotchRise, 0, h);
    groove.setColorAt(0, QColor::fromRgba(0xFF141414));
    groove.setColorAt(1, QColor::fromRgba(0xFF1C1C1C));
    p.fillRect(QRectF(0, -kNotchRise, w, h + kNotchRise), groove);

    // Fill.
    const double xv = position * w;
    const double xz = range > 0.0 ? (0.0 - min) / range * w : 0.0;
    const double g = bipolar ? std::min(xv, xz) : 0.0;
    const double fillWidth = bipolar ? std::abs(xv - xz) : xv;
    if (fillWidth > 0.5) {
        const QRectF fill(g, -kNotchRise, fillWidth, h + kNotchRise);
        QLinearGradient amber(0, -kNotchRise, 0, h);
        const QColor base = QColor::fromRgba(kAmber);
        amber.setColorAt(0, base);
        amber.setColorAt(1, QColor::fromRgbF(base.redF() * 0.85f, base.greenF() * 0.85f, base.blueF() * 0.85f));
        p.fillRect(fill, amber);
        QLinearGradient shine(0, -kNotchRise, 0, -1);
        shine.setColorAt(0, QColor(255, 255, 255, int(std::lround(0.35 * 255))));
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(QRectF(g, -kNotchRise, fillWidth, kNotchRise - 1), shine);
        if (!noise.isNull()) {
            p.setCompositionMode(QPainter::CompositionMode_Overlay);
            p.fillRect(fill, QBrush(noise));
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    p.restore();

    // Zero line.
    if (bipolar && range > 0.0) {
        const double zt = (0.0 - min) / range;
        if (zt >= 0.0 && zt <= 1.0) {
            p.setPen(QPen(QColor::fromRgba(kRangeText), 2.0));
            p.drawLine(QPointF(xz, -2), QPointF(xz, h + 2));
        }
    }

    // Top edge, broken at the notches.
    const double top = std::clamp(-light.y(), 0.0, 1.0);
    if (top > 0.05) {
        p.setPen(QPen(whiteAlphaByte(top), 0.75));
        std::vector<double> sorted = used;
        std::sort(sorted.begin(), sorted.end());
        double x = 0.0;
        for (double t : sorted) {
            if (t * w - kNotchHalf > x)
                p.drawLine(QPointF(x, 0), QPointF(t * w - kNotchHalf, 0));
            x = t * w + kNotchHalf;
        }
        if (x < w)
            p.drawLine(QPointF(x, 0), QPointF(w, 0));
    }

    // Bottom edge.
    const double bottom = std::clamp(light.y(), 0.0, 1.0);
    if (bottom > 0.05) {
        p.setPen(QPen(whiteAlphaByte(bottom), 0.75));
        p.drawLine(QPointF(0, h), QPointF(w, h));
    }

    // Notch sides, each lit by how much it faces the light.
    p.setBrush(Qt::NoBrush);
    for (double t : used) {
        const double x = t * w;
        const QPointF apex(x, -kNotchRise);
        auto sidePen = [](double facing) {
            const int alpha = int(std::lround(std::clamp(facing, 0.0, 1.0) * 0.5 * 255.0));
            return std::pair{alpha, QPen(QColor(255, 255, 255, alpha), 0.75, Qt::SolidLine, Qt::RoundCap)};
        };
        if (t >= 0.001) {
            const auto [alpha, pen] = sidePen((-2.95 * light.x() - 1.95 * light.y()) / kNotchSide);
            if (alpha > 5) {
                QPainterPath side;
                side.moveTo(x - 1.95, -1.05);
                side.lineTo(apex);
                side.moveTo(x - kNotchHalf, 0);
                side.quadTo(x - 3.0, 0, x - 1.95, -1.05);
                p.strokePath(side, pen);
            }
        }
        if (t <= 0.999) {
            const auto [alpha, pen] = sidePen((-2.95 * light.x() + 1.95 * light.y()) / kNotchSide);
            if (alpha > 5) {
                QPainterPath side;
                side.moveTo(apex);
                side.lineTo(x + 1.95, -1.05);
                side.quadTo(x + 3.0, 0, x + kNotchHalf, 0);
                p.strokePath(side, pen);
            }
        }
    }
    p.restore();
}

KnobDragBar::KnobDragBar(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
}

void KnobDragBar::setState(const KnobValueModel& model, bool bipolar, const QImage& noise)
{
    m_scale.position = model.normalizedFromValue(model.value());
    m_scale.bipolar = bipolar;
    m_scale.min = model.minimum();
    m_scale.max = model.maximum();
    m_scale.snapPoints = model.snapConfig().snapPoints;
    m_scale.noise = noise;
    m_minText = formatDragBarValue(model, model.minimum());
    m_maxText = formatDragBarValue(model, model.maximum());
    update();
}

void KnobDragBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kSurface));
    p.drawRoundedRect(QRectF(0, 0, kWidth, kHeight), kSurfaceRadius, kSurfaceRadius);

    // The range row, a gap and the scale, as one block centred in the bar.
    const TextStyle style = rangeTextStyle();
    const QFont font = style.font();
    const double rowHeight = QFontMetricsF(font).height();
    const double block = rowHeight + kRowGap + DragBarScalePainter::kHeight;
    const double top = kPadY + std::max(0.0, (kHeight - 2.0 * kPadY - block) / 2.0);
    const QRectF row(kPadX, top, kWidth - 2.0 * kPadX, rowHeight);

    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(style.color);
    p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_minText);
    p.drawText(row, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_maxText);

    p.translate(kPadX, row.bottom() + kRowGap);
    m_scale.paint(p);
}

} // namespace velto
