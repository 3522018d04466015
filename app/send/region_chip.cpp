/*
 * A small chip that paints its own state and reports taps through a signal. Selection affects only
 * the colours, while the independent blocked and disabled flags affect opacity, pointer and
 * whether a tap gets through. A tap does not select the chip; whoever receives the signal has to
 * call setSelected.
 */
#include "app/send/region_chip.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/layout/grid_provider.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velto {
namespace {

constexpr qreal kChipRadius = 5;
constexpr qreal kPadXUnits = 1.5;
constexpr qreal kPadYUnits = 0.5;

TextStyle chipStyle(const GridTokens& tokens, bool selected)
{
    TextStyle s = tokens.textLabel();
    s.weight = 700;
    s.color = selected ? QColor(Qt::white) : QColor::fromRgba(RegionChip::kText);
    return s;
}

} // namespace

RegionChip::RegionChip(QString text, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
{
    new TapArea(this, [this] { tap(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    restyle();
}

qreal RegionChip::opacity() const
{
    // Blocked wins when both flags are set: the opacity is then 0.35, not 0.4. The pointer follows
    // the same order.
    if (m_blocked)
        return kBlockedOpacity;
    return m_disabled ? kDisabledOpacity : 1.0;
}

void RegionChip::setSelected(bool selected)
{
    repaintOnChange(this, m_selected, selected);
}

void RegionChip::setBlocked(bool blocked, const QString& tooltip)
{
    m_blocked = blocked;
    // Unblocking clears the tooltip, so the reason given for an earlier block does not linger.
    setToolTip(blocked ? tooltip : QString());
    restyle();
}

void RegionChip::setDisabled(bool disabled)
{
    m_disabled = disabled;
    restyle();
}

void RegionChip::restyle()
{
    // Also run from the constructor, which gives a new chip its hand pointer. Unsetting the cursor
    // lets the parent's show through.
    if (m_blocked)
        setCursor(Qt::ForbiddenCursor);
    else if (m_disabled)
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
    update();
}

void RegionChip::tap()
{
    // The check sits here rather than in the tap area, so direct calls obey it too.
    if (isTappable())
        emit tapped();
}

QSize RegionChip::sizeHint() const
{
    const GridTokens tokens = GridProvider::of(this);
    // The weight is the same in both states and only the colour differs, so measuring the selected
    // style fits either. With a unit of 8, the padding adds 24 to the width and 8 to the height.
    const QFontMetricsF fm(chipStyle(tokens, true).font());
    const qreal u = tokens.u();
    return {int(std::ceil(fm.horizontalAdvance(m_text) + 2 * kPadXUnits * u)),
            int(std::ceil(fm.height() + 2 * kPadYUnits * u))};
}

void RegionChip::paintEvent(QPaintEvent*)
{
    const GridTokens tokens = GridProvider::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    // The half-pixel inset keeps the 1-pixel border inside the widget: at width 40 its centre line
    // runs from 0.5 to 39.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(m_selected ? kSelectedBorder : kBorder), 1));
    p.setBrush(QColor::fromRgba(m_selected ? kSelectedFill : kFill));
    p.drawRoundedRect(box, kChipRadius, kChipRadius);
    const TextStyle style = chipStyle(tokens, m_selected);
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace velto
