/*
 * Draws a knob's range as a bar: the end values in a text row above a grooved scale filled up to
 * the current value. setState() copies what it needs out of the knob's model and asks for a
 * repaint, so it has to be called again after a change. paintEvent() lays the two rows out and
 * hands the scale to DragBarScalePainter, which gathers size, light and notches in a ScaleFrame
 * for its helpers. These paint from back to front, because the later strokes lie over the groove
 * and the fill.
 */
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

constexpr QRgb kBarSurface = 0xFF535355;
constexpr QRgb kRangeText = palette::kDimText;
constexpr double kSurfaceRadius = 8.0;
constexpr double kRowGap = 6.0;
// Half the width of a notch's foot and its height above the bar.
constexpr double kNotchHalf = 4.5;
constexpr double kNotchRise = 4.0;
// Length of a notch side: √(1.95² + 2.95²).
constexpr double kNotchSide = 3.5362;

// Brightness 1 gives only half opacity, alpha 128, and values outside 0 to 1 are clamped first.
QColor whiteAlphaByte(double b)
{
    return QColor(255, 255, 255, int(std::lround(std::clamp(b, 0.0, 1.0) * 0.5 * 255.0)));
}

// The light's direction projected onto the screen. The y part is negated because y grows downwards
// here, so a light from above has a negative y.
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
    // One more column is kept for a sign when the range goes below zero or the format asks for a
    // plus.
    const int width = model.integerDigits() + ((model.minimum() < 0.0 || spec.signFlag) ? 1 : 0);
    const NumberDigits digits = NumberDigits::of(x, spec.decimals);
    const QString sign = digits.negative ? QStringLiteral("-") : (spec.signFlag ? QStringLiteral("+") : QString());
    // Only the sign and whole part are padded; the fraction is appended afterwards and does not
    // count towards the width.
    return (sign + digits.whole).rightJustified(width, QLatin1Char(' ')) + digits.fraction;
}

namespace {

// The scale's geometry for one paint: its size, the light, and the snap
// points that fall on it as fractions of its width.
struct ScaleFrame {
    double w;
    double h;
    QPointF light;
    std::vector<double> notches;
};

// Snap points on the scale, linear in the value even for segmented knobs.
std::vector<double> notchesOnScale(const std::vector<double>& snapPoints, double min, double max)
{
    std::vector<double> used;
    const double range = max - min;
    if (!(range > 0.0))
        return used;
    for (double point : snapPoints) {
        // On a range of -50 to 50 a point at 0 lands at 0.5. Points outside the range are dropped,
        // while the order and any duplicates of the input are kept.
        const double t = (point - min) / range;
        if (t >= 0.0 && t <= 1.0)
            used.push_back(t);
    }
    return used;
}

// The groove with a notch rising above it at each snap point.
QPainterPath grooveOutline(const ScaleFrame& f)
{
    QPainterPath outline;
    // Notches closer than 9 pixels overlap at the foot. They all run in the same direction, so the
    // winding rule joins them, where the odd-even rule would cut holes.
    outline.setFillRule(Qt::WindingFill);
    outline.addRect(0, 0, f.w, f.h);
    for (double t : f.notches) {
        const double x = t * f.w;
        QPainterPath notch;
        notch.moveTo(x - kNotchHalf, 0);
        notch.quadTo(x - 3.0, 0, x - 1.95, -1.05);
        notch.lineTo(x, -kNotchRise);
        notch.lineTo(x + 1.95, -1.05);
        notch.quadTo(x + 3.0, 0, x + kNotchHalf, 0);
        notch.closeSubpath();
        outline.addPath(notch);
    }
    return outline;
}

void paintBevel(QPainter& p, const ScaleFrame& f)
{
    // The rounded rectangle is one pixel larger than the groove on each side, and that rim is what
    // stays visible once the groove is painted. The caller has already switched the pen off.
    QLinearGradient bevel(0, -5, 0, f.h + 1);
    bevel.setColorAt(0, QColor::fromRgba(0xFF404040));
    bevel.setColorAt(1, QColor::fromRgba(0xFF585858));
    p.setBrush(bevel);
    p.drawRoundedRect(QRectF(-1, -1, f.w + 2, f.h + 2), 3, 3);
}

void paintGroove(QPainter& p, const ScaleFrame& f)
{
    QLinearGradient groove(0, -kNotchRise, 0, f.h);
    groove.setColorAt(0, QColor::fromRgba(0xFF141414));
    groove.setColorAt(1, QColor::fromRgba(0xFF1C1C1C));
    // Fills the whole strip up to the notch tips; the clip path set by paint() cuts it down to the
    // groove's outline.
    p.fillRect(QRectF(0, -kNotchRise, f.w, f.h + kNotchRise), groove);
}

// The amber fill from `from` over `width`, with its shine and noise.
void paintFill(QPainter& p, const ScaleFrame& f, double from, double width, const QImage& noise)
{
    // Written as a negation so that a width that is not a number is refused as well as one of half
    // a pixel or less.
    if (!(width > 0.5))
        return;
    const QRectF fill(from, -kNotchRise, width, f.h + kNotchRise);
    QLinearGradient amber(0, -kNotchRise, 0, f.h);
    const QColor base = QColor::fromRgba(palette::kAccent);
    amber.setColorAt(0, base);
    amber.setColorAt(1, QColor::fromRgbF(base.redF() * 0.85f, base.greenF() * 0.85f, base.blueF() * 0.85f));
    p.fillRect(fill, amber);
    QLinearGradient shine(0, -kNotchRise, 0, -1);
    shine.setColorAt(0, QColor(255, 255, 255, int(std::lround(0.35 * 255))));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    // Covers y from -4 to -1, which is above the groove proper, so under the clip the shine shows
    // only inside the notches.
    p.fillRect(QRectF(from, -kNotchRise, width, kNotchRise - 1), shine);
    if (!noise.isNull()) {
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.fillRect(fill, QBrush(noise));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

// The top edge, broken at the notches, and the bottom edge, each as bright
// as it faces the light.
void paintEdges(QPainter& p, const ScaleFrame& f)
{
    // Light from above has a negative y, so its negation is the top edge's brightness. The bottom
    // edge uses the opposite sign, which means that at most one of the two is drawn.
    const double top = std::clamp(-f.light.y(), 0.0, 1.0);
    if (top > 0.05) {
        p.setPen(QPen(whiteAlphaByte(top), 0.75));
        // Snap points may come in any order, but the walk below needs them from left to right.
        std::vector<double> sorted = f.notches;
        std::sort(sorted.begin(), sorted.end());
        double x = 0.0;
        for (double t : sorted) {
            // On a 376 wide scale a notch at 0.5 sits at 188, so the line stops at 183.5 and goes
            // on from 192.5. Where two feet touch or overlap, nothing is drawn between them.
            if (t * f.w - kNotchHalf > x)
                p.drawLine(QPointF(x, 0), QPointF(t * f.w - kNotchHalf, 0));
            x = t * f.w + kNotchHalf;
        }
        if (x < f.w)
            p.drawLine(QPointF(x, 0), QPointF(f.w, 0));
    }
    const double bottom = std::clamp(f.light.y(), 0.0, 1.0);
    if (bottom > 0.05) {
        p.setPen(QPen(whiteAlphaByte(bottom), 0.75));
        p.drawLine(QPointF(0, f.h), QPointF(f.w, f.h));
    }
}

// The two sides of each notch, each lit by how much it faces the light.
void paintNotchSides(QPainter& p, const ScaleFrame& f)
{
    // The alpha is returned beside the pen so that the caller can skip a side too faint to see.
    auto sidePen = [](double facing) {
        const int alpha = int(std::lround(std::clamp(facing, 0.0, 1.0) * 0.5 * 255.0));
        return std::pair{alpha, QPen(QColor(255, 255, 255, alpha), 0.75, Qt::SolidLine, Qt::RoundCap)};
    };
    p.setBrush(Qt::NoBrush);
    for (double t : f.notches) {
        const double x = t * f.w;
        const QPointF apex(x, -kNotchRise);
        // A notch at the very left end has its left side outside the scale, so that side is left
        // out.
        if (t >= 0.001) {
            // This side climbs by (1.95, -2.95), so its outward normal is (-2.95, -1.95). The dot
            // product with the light, divided by the side's length, is how squarely the light
            // meets it.
            const auto [alpha, pen] = sidePen((-2.95 * f.light.x() - 1.95 * f.light.y()) / kNotchSide);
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
            const auto [alpha, pen] = sidePen((-2.95 * f.light.x() + 1.95 * f.light.y()) / kNotchSide);
            if (alpha > 5) {
                QPainterPath side;
                side.moveTo(apex);
                side.lineTo(x + 1.95, -1.05);
                side.quadTo(x + 3.0, 0, x + kNotchHalf, 0);
                p.strokePath(side, pen);
            }
        }
    }
}

} // namespace

void DragBarScalePainter::paint(QPainter& p, QSizeF size) const
{
    const ScaleFrame f{size.width(), size.height(), lightDirection(lightAzimuth, lightPolar),
                       notchesOnScale(snapPoints, min, max)};
    if (!(f.w > 0.0) || !(f.h > 0.0))
        return;
    const double range = max - min;
    const double xv = position * f.w;
    // Where 0 would sit, which may be off the scale: a range of 10 to 20 puts it at -376. A
    // bipolar fill then starts out there and the clip leaves the part from the left end.
    const double xz = range > 0.0 ? (0.0 - min) / range * f.w : 0.0;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    paintBevel(p, f);

    // The clip is for the groove and fill alone. It has to be gone before the zero line and the
    // edge strokes, which reach outside the outline.
    p.save();
    p.setClipPath(grooveOutline(f));
    paintGroove(p, f);
    if (bipolar)
        paintFill(p, f, std::min(xv, xz), std::abs(xv - xz), noise);
    else
        paintFill(p, f, 0.0, xv, noise);
    p.restore();

    // The zero line of a bipolar knob whose range holds 0.
    if (bipolar && range > 0.0) {
        const double zt = (0.0 - min) / range;
        if (zt >= 0.0 && zt <= 1.0) {
            p.setPen(QPen(QColor::fromRgba(kRangeText), 2.0));
            p.drawLine(QPointF(xz, -2), QPointF(xz, f.h + 2));
        }
    }

    paintEdges(p, f);
    paintNotchSides(p, f);
    p.restore();
}

KnobDragBar::KnobDragBar(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
}

void KnobDragBar::setState(const KnobValueModel& model, bool bipolar, const QImage& noise)
{
    // The position comes from the model's own mapping, while paint() places notches and zero
    // linearly from min and max.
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
    p.setBrush(QColor::fromRgba(kBarSurface));
    p.drawRoundedRect(QRectF(0, 0, kWidth, kHeight), kSurfaceRadius, kSurfaceRadius);

    // The range row, a gap and the scale, as one block centred in the bar.
    const TextStyle style = rangeTextStyle();
    const QFont font = style.font();
    const double rowHeight = QFontMetricsF(font).height();
    const double block = rowHeight + kRowGap + DragBarScalePainter::kHeight;
    // With a 14 pixel text row the block is 36 high, 8 of the 44 pixels between the paddings are
    // spare, and the top lands at 12. A font too tall for the bar starts at the padding instead of
    // above it.
    const double top = kPadY + std::max(0.0, (kHeight - 2.0 * kPadY - block) / 2.0);
    const QRectF row(kPadX, top, kWidth - 2.0 * kPadX, rowHeight);

    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(style.color);
    p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_minText);
    p.drawText(row, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_maxText);

    // The scale paints from its own origin, so the painter is moved to its top left corner. Its
    // notches rise 4 pixels into the gap of 6 and stay clear of the text row.
    p.translate(kPadX, row.bottom() + kRowGap);
    m_scale.paint(p);
}

} // namespace velto
