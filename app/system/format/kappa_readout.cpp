/*
 * Paints a floating pill that shows a number as text and as a bar, beside a swatch of a colour
 * column. The text, its colour and the bar's fill derive from the same value, with the bar on a
 * logarithmic scale marked by notches at 4 and 15. The pill's rectangle is computed in window
 * coordinates from the anchor and the text width; place() fits the widget around it, and painting
 * shifts it back into the widget. A change of values must therefore place the widget again before
 * it repaints.
 */
#include "app/system/format/kappa_readout.h"

#include "app/controls/common/rounded_box.h"
#include "app/controls/text/mono_font.h"
#include "app/controls/common/palette.h"
#include "app/controls/surfaces/shadow_renderer.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr QRgb kPill = palette::kIdleOutline;
constexpr QRgb kSwatchBorder = palette::kMutedBorder;
constexpr double kLeftRadius = 14;
constexpr double kRightRadius = 6;
constexpr double kPadLeft = 6;
constexpr double kPadRight = 8;
constexpr double kSwatch = 16;
constexpr double kSwatchGap = 6;
constexpr double kBarGap = 8;
// Room around the pill for its shadow.
constexpr double kShadowRoom = 6;

QFont readoutFont()
{
    QFont font = monoFont(11);
    font.setBold(true);
    return font;
}

// One notch's outline from its left foot over the apex to its right foot.
void addPeak(QPainterPath& path, double x)
{
    // Starts a subpath of its own, so several notches can share one path. The outline is 9 wide
    // and rises 4 above y = 0, and it is left open at the foot.
    path.moveTo(x - 4.5, 0);
    path.quadTo(x - 3, 0, x - 1.95, -1.05);
    path.lineTo(x, -4);
    path.lineTo(x + 1.95, -1.05);
    path.quadTo(x + 3, 0, x + 4.5, 0);
}

QLinearGradient vertical(double top, double bottom, const QColor& from, const QColor& to)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

QColor white(double opacity)
{
    return QColor(255, 255, 255, int(std::lround(opacity * 255)));
}

} // namespace

QString kappaValueText(double kappa)
{
    // Infinity and NaN both show the infinity sign, padded to the four characters that numbers
    // take.
    if (!std::isfinite(kappa))
        return QStringLiteral("  \u221E ");
    // Four characters in each case keep the text from changing length: 3.14 gives " 3.1" and 250
    // gives "99.9".
    return QString::number(std::clamp(kappa, 0.0, 99.9), 'f', 1).rightJustified(4, QLatin1Char(' '));
}

QColor kappaColor(double kappa)
{
    // The limits belong to the lower band: 4 is still green and 15 still the accent colour. NaN
    // fails both tests and ends up red.
    if (kappa <= 4)
        return QColor::fromRgba(palette::kGoodGreen);
    if (kappa <= 15)
        return QColor::fromRgba(palette::kAccent);
    return QColor::fromRgba(palette::kBadRed);
}

double kappaBarFraction(double kappa)
{
    // NaN would pass through the clamps below, so it is given a full bar here.
    if (std::isnan(kappa))
        return 1;
    // The scale is logarithmic: 1 gives 0, 10 gives 0.5, and 100 or more, infinity included, gives
    // 1.
    return std::clamp(std::log(std::clamp(kappa, 1.0, 100.0)) / std::log(100.0), 0.0, 1.0);
}

double KappaBarPainter::notch4Position()
{
    // About 0.301 of the width, by the same formula as the bar's fraction, so the fill reaches
    // this notch just when the value is 4. The other notch sits at about 0.588.
    static const double x = std::log(4.0) / std::log(100.0);
    return x;
}

double KappaBarPainter::notch15Position()
{
    static const double x = std::log(15.0) / std::log(100.0);
    return x;
}

bool KappaBarPainter::shouldRepaint(const KappaBarPainter& old) const
{
    return old.fraction != fraction || old.kappa != kappa;
}

void KappaBarPainter::paint(QPainter& p, const QSizeF& size) const
{
    const double w = size.width(), h = size.height();
    const double x4 = notch4Position() * w, x15 = notch15Position() * w;

    QPainterPath peaks;
    addPeak(peaks, x4);
    addPeak(peaks, x15);
    QPainterPath outline;
    outline.addRect(QRectF(0, 0, w, h));
    QPainterPath peak4, peak15;
    addPeak(peak4, x4);
    addPeak(peak15, x15);
    // The closed copies are merged with the bar into one clip shape. The open ones in peaks are
    // stroked later, so no line is drawn across a notch's foot.
    peak4.closeSubpath();
    peak15.closeSubpath();
    outline = outline.united(peak4).united(peak15);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(-1, h + 1, QColor::fromRgba(0xFF404040), QColor::fromRgba(0xFF585858)));
    p.drawRoundedRect(QRectF(-1, -1, w + 2, h + 2), 3, 3);

    p.save();
    p.setClipPath(outline);
    // Starts 4 above the bar so that the fill reaches the tips of the notches; the clip cuts away
    // the rest.
    p.fillRect(QRectF(0, -4, w, h + 4), vertical(-4, h, QColor::fromRgba(0xFF141414), QColor::fromRgba(0xFF1C1C1C)));
    if (fraction > 0.005) {
        const double fw = std::min(1.0, fraction) * w;
        const QColor amber = QColor::fromRgba(palette::kAccent);
        const QColor deep(int(std::lround(amber.red() * 0.85)), int(std::lround(amber.green() * 0.85)),
                          int(std::lround(amber.blue() * 0.85)));
        p.fillRect(QRectF(0, -4, fw, h + 4), vertical(-4, h, amber, deep));
        p.fillRect(QRectF(0, -4, fw, 3), vertical(-4, -1, white(0.35), white(0)));
    }
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(white(0.25), 0.75));
    // The top edge is drawn in pieces that skip the notches, and a piece with no length left is
    // dropped. At a width of 60 they run 0 to 13.6, 22.6 to 30.8 and 39.8 to 60.
    if (x4 - 4.5 > 0)
        p.drawLine(QPointF(0, 0), QPointF(x4 - 4.5, 0));
    if (x15 - 4.5 > x4 + 4.5)
        p.drawLine(QPointF(x4 + 4.5, 0), QPointF(x15 - 4.5, 0));
    if (x15 + 4.5 < w)
        p.drawLine(QPointF(x15 + 4.5, 0), QPointF(w, 0));
    p.setPen(QPen(white(0.30), 0.75, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(peaks);
    p.setPen(QPen(white(0.15), 0.75));
    p.drawLine(QPointF(0, h), QPointF(w, h));
    p.restore();
}

KappaReadout::KappaReadout(QWidget* window, double kappa, const Rgb& column, QPointF anchor)
    : QWidget(window)
    , m_kappa(kappa)
    , m_column(column)
    , m_anchor(anchor)
{
    // The pill can lie under the pointer during a drag, so mouse events must pass through to the
    // widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("KappaReadout"));
    place();
    show();
    raise();
}

void KappaReadout::setValues(double kappa, const Rgb& column, QPointF anchor)
{
    m_kappa = kappa;
    m_column = column;
    m_anchor = anchor;
    place();
    raise();
    update();
}

QString KappaReadout::text() const
{
    return QStringLiteral("\u03BA=") + kappaValueText(m_kappa);
}

double KappaReadout::pillWidth() const
{
    const double textWidth = QFontMetricsF(readoutFont()).horizontalAdvance(text());
    // Must add up the same parts that paintEvent() steps through, or the bar will not end at the
    // right padding.
    return kPadLeft + kSwatch + kSwatchGap + textWidth + kBarGap + KappaBarPainter::kSize.width() + kPadRight;
}

QRectF KappaReadout::pillRect() const
{
    // The anchor lies half the pill's height in from its left and top edges, so a longer text
    // grows to the right only.
    return QRectF(m_anchor - QPointF(kHeight / 2, kHeight / 2), QSizeF(pillWidth(), kHeight));
}

void KappaReadout::place()
{
    const QRectF r = pillRect().adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom);
    // Rounded outwards to whole pixels, so a fractional anchor does not cut off the shadow's room.
    setGeometry(r.toAlignedRect());
}

void KappaReadout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Subtracting the widget's position keeps the fraction that the rounding in place() took out
    // of the geometry.
    const QRectF pill = pillRect().translated(-QPointF(pos()));
    const QPainterPath shape = roundedBox(pill, kLeftRadius, kRightRadius, kRightRadius, kLeftRadius);
    ShadowRenderer::drawBlurredPath(p, shape.translated(0, 1), QPen(Qt::NoPen), QColor(0, 0, 0, 77), 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kPill));
    p.drawPath(shape);

    double x = pill.left() + kPadLeft;
    const double cy = pill.center().y();
    const QColor swatch(Rgb8::to8(m_column[0]), Rgb8::to8(m_column[1]), Rgb8::to8(m_column[2]));
    p.setBrush(swatch);
    p.setPen(QPen(QColor::fromRgba(kSwatchBorder), 2));
    // The 2 wide pen straddles the outline, so an inset of 1 keeps the outer size at kSwatch.
    p.drawEllipse(QRectF(x + 1, cy - kSwatch / 2 + 1, kSwatch - 2, kSwatch - 2));
    x += kSwatch + kSwatchGap;

    const QFont font = readoutFont();
    const QString t = text();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(t);
    p.setFont(font);
    p.setPen(kappaColor(m_kappa));
    p.drawText(QRectF(x, pill.top(), textWidth + 1, kHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               t);
    x += textWidth + kBarGap;

    // Puts the bar's own origin at its top left, centred on the pill's height; its notches rise
    // above that line.
    p.translate(x, cy - KappaBarPainter::kSize.height() / 2);
    KappaBarPainter{kappaBarFraction(m_kappa), m_kappa}.paint(p, KappaBarPainter::kSize);
}

} // namespace velto
