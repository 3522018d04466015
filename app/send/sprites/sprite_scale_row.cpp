/*
 * Measures and places one label followed by a run of chips, side by side or stacked. The sizes
 * come from the items' hints and are worked out anew on each call, with item 0 as the label and
 * the rest as chips. The reported height and the final placement use the same one-line test, so
 * both agree on the arrangement for a given width.
 */
#include "app/send/sprites/sprite_scale_row.h"

#include <algorithm>
#include <cmath>

namespace velto {

SpriteScaleRow::SpriteScaleRow(QWidget* owner, QWidget* label, const QList<QWidget*>& chips)
    : TokenLayout(owner)
{
    setContentsMargins(0, 0, 0, 0);
    addWidget(label);
    for (QWidget* chip : chips)
        addWidget(chip);
}

QSize SpriteScaleRow::labelSize() const
{
    return m_items.isEmpty() ? QSize(0, 0) : m_items.front()->sizeHint();
}

QSize SpriteScaleRow::chipsSize() const
{
    // The gap goes between chips only: with u = 10, three chips 40 wide give 40 + 5 + 40 + 5 + 40
    // = 130.
    const double gap = 0.5 * tokens().u();
    double w = 0;
    int h = 0;
    for (qsizetype i = 1; i < m_items.size(); ++i) {
        const QSize s = m_items[i]->sizeHint();
        w += s.width() + (i > 1 ? gap : 0);
        h = std::max(h, s.height());
    }
    return {int(std::ceil(w)), h};
}

int SpriteScaleRow::lineWidth() const
{
    // The gap of u is rounded up here just as in setGeometry; if the two differed, the line would
    // sit off centre.
    return labelSize().width() + int(std::ceil(tokens().u())) + chipsSize().width();
}

QSize SpriteScaleRow::sizeHint() const
{
    return {lineWidth(), std::max(labelSize().height(), chipsSize().height())};
}

QSize SpriteScaleRow::minimumSize() const
{
    return {std::max(labelSize().width(), chipsSize().width()), 0};
}

int SpriteScaleRow::heightForWidth(int width) const
{
    if (fitsOnOneLine(width))
        return sizeHint().height();
    return labelSize().height() + int(std::lround(0.5 * tokens().u())) + chipsSize().height();
}

void SpriteScaleRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (m_items.isEmpty())
        return;
    const double u = tokens().u();
    const QSize label = labelSize();
    const QSize chips = chipsSize();
    const bool oneLine = fitsOnOneLine(rect.width());
    const int block = heightForWidth(rect.width());
    // In a rect shorter than the block, the clamp pins the block to the top edge and lets it run
    // over the bottom.
    const int top = rect.top() + std::max(0, (rect.height() - block) / 2);
    // The chips' line: centred, after the label on one line or below it.
    double x = 0;
    int lineTop = top;
    int lineHeight = block;
    if (oneLine) {
        x = rect.left() + (rect.width() - lineWidth()) / 2.0;
        place(m_items.front(), QRect(int(std::lround(x)), top + (block - label.height()) / 2, label.width(),
                                     label.height()));
        x += label.width() + std::ceil(u);
    } else {
        place(m_items.front(), QRect(rect.left() + (rect.width() - label.width()) / 2, top, label.width(),
                                     label.height()));
        x = rect.left() + (rect.width() - chips.width()) / 2.0;
        lineTop = top + label.height() + int(std::lround(0.5 * u));
        lineHeight = chips.height();
    }
    for (qsizetype i = 1; i < m_items.size(); ++i) {
        const QSize s = m_items[i]->sizeHint();
        // x stays fractional and is rounded only for placing, so the errors don't add up: with u =
        // 5 and chips 40 wide from 0, they land at 0, 43 and 85.
        place(m_items[i], QRect(int(std::lround(x)), lineTop + (lineHeight - s.height()) / 2, s.width(), s.height()));
        x += s.width() + 0.5 * u;
    }
}

} // namespace velto
