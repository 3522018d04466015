/*
 * Stacks cards from top to bottom at full width. One walk over the items serves both measuring and
 * placing, so the reported height is the height used. CardColumn's constructor installs the layout
 * that addChild later relies on.
 */
#include "app/controls/layout/card_column.h"

#include "app/controls/layout/arranged_layout.h"

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

class CardColumnLayout : public ArrangedLayout {
public:
    using ArrangedLayout::ArrangedLayout;

    template <typename F>
    int walk(int width, F&& place) const
    {
        const int gap = int(std::lround(2 * tokens().u()));
        int y = 0;
        bool first = true;
        for (QLayoutItem* item : m_items) {
            // Skipped before the gap is added, so a hidden card leaves no double space: heights 40
            // and 60 around one give 40 + 16 + 60 = 116 when u is 8.
            if (item->isEmpty())
                continue;
            if (!first)
                y += gap;
            first = false;
            const int h = itemHeight(item, width);
            place(item, QRect(0, y, width, h));
            y += h;
        }
        return y;
    }

    int arrange(const QRect& rect, bool apply) const override { return walk(rect.width(), placerAt(rect, apply)); }

    QSize sizeHint() const override
    {
        int w = 0;
        for (QLayoutItem* item : m_items)
            w = std::max(w, item->sizeHint().width());
        return QSize(w, heightForWidth(w));
    }

    // Asks for no minimum height, since the real one depends on the width finally given.
    QSize minimumSize() const override
    {
        int w = 0;
        for (QLayoutItem* item : m_items)
            w = std::max(w, item->minimumSize().width());
        return QSize(w, 0);
    }
};

} // namespace

CardColumn::CardColumn()
    : CardColumn(QList<QWidget*>{})
{
}

CardColumn::CardColumn(const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent)
{
    auto* l = new CardColumnLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // Fixed stops a parent layout from stretching the column past its content height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (QWidget* c : children)
        addChild(c);
}

void CardColumn::addChild(QWidget* child)
{
    layout()->addWidget(child);
}

} // namespace velto
