/*
 * Draws an on/off switch as a label over a rounded pill and leaves the state to the OscSwitch
 * base, whose isOn() it reads at each paint. Sizes are worked out from the grid tokens on each
 * call and not stored, so the size hint, the pill's rectangle and the painting follow the same
 * grid unit.
 */
#include "app/send/effect_toggle.h"

#include "app/controls/common/paint_helpers.h"
#include "app/controls/common/palette.h"

#include "app/controls/layout/grid_provider.h"

#include <QFontMetricsF>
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
constexpr QRgb kOffText = palette::kQuietText;

} // namespace

EffectToggle::EffectToggle(QString label, QWidget* parent)
    : OscSwitch(std::move(label), OscSwitchWire::int32, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// With u = 10 and a width of 60 the pill is 40 by 22, starts at x = (60 - 40) / 2 = 10 and lies 4
// below the label line.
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
    const qreal labelWidth = QFontMetricsF(tokens.textLabel().font()).horizontalAdvance(label());
    const qreal w = std::max(labelWidth, kPillWidthUnits * u);
    // The same terms as in pillRect(), so the hint ends at the pill's lower edge; a change to one
    // needs the other.
    const qreal h = tokens.labelLineHeight() + (kToggleGapUnits + kPillHeightUnits) * u;
    return {ceilPx(w), ceilPx(h)};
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
               label());

    const QRectF pill = pillRect();
    QPainterPath path;
    // Half a pixel in on each side keeps the 1-pixel border, which is centred on the path, inside
    // the pill.
    path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius, kPillRadius);
    if (isOn()) {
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
    p.setPen(QColor::fromRgba(isOn() ? kOnText : kOffText));
    p.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, isOn() ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

} // namespace velto
