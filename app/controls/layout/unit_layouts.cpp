/*
 * Provides a wrapping row and a column whose gaps follow the grid unit. Gaps are stored as
 * UnitLength and turned into pixels only during a pass, against the layout's parent widget, so a
 * changed unit takes effect at the next pass. In both layouts arrange does the measuring as well
 * as the placing and returns the height used; its apply flag decides whether items move.
 */
#include "app/controls/layout/unit_layouts.h"

#include <algorithm>
#include <cmath>

namespace velto {

int UnitLength::at(const QWidget* context) const
{
    if (fixed)
        return int(std::lround(withoutTokens));
    const std::optional<GridTokens> tokens = GridProvider::maybeOf(context);
    // 1.5 units under u = 12 give 18 pixels; without a provider above, withoutTokens is used as it
    // is.
    return int(std::lround(tokens ? units * tokens->u() : withoutTokens));
}

FlowRowLayout::FlowRowLayout(QWidget* parent, UnitLength gap, UnitLength runGap, bool centred)
    : ArrangedLayout(parent)
    , m_gap(gap)
    , m_runGap(runGap)
    , m_centred(centred)
{
    setContentsMargins(0, 0, 0, 0);
}

template <typename F>
int FlowRowLayout::walk(int width, F&& place) const
{
    const int g = m_gap.at(parentWidget());
    const int rg = m_runGap.at(parentWidget());
    int y = 0;
    // Items are held back until their run is complete, because centring needs the run's full width
    // before the first one can be placed.
    std::vector<std::pair<QLayoutItem*, QSize>> run;
    int runWidth = 0;
    auto flush = [&] {
        if (run.empty())
            return;
        int x = m_centred ? std::max(0, (width - runWidth) / 2) : 0;
        int runHeight = 0;
        for (const auto& [item, size] : run) {
            place(item, QRect(QPoint(x, y), size));
            x += size.width() + g;
            runHeight = std::max(runHeight, size.height());
        }
        y += runHeight + rg;
        run.clear();
        runWidth = 0;
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QSize s = item->sizeHint();
        // An item wider than the row is narrowed first, so that its height is asked for the width
        // it really gets.
        s.setWidth(std::min(s.width(), std::max(0, width)));
        if (item->hasHeightForWidth())
            s.setHeight(item->heightForWidth(s.width()));
        // With width 300 and gap 10, items of 140, 140 and 100 break after the second: 290 fits,
        // 400 does not. The first item of a run is always accepted, which keeps empty runs from
        // being flushed.
        if (!run.empty() && runWidth + g + s.width() > width)
            flush();
        runWidth = run.empty() ? s.width() : runWidth + g + s.width();
        run.emplace_back(item, s);
    }
    flush();
    // Every flushed run added a gap below itself, so the last one is taken off again.
    return y > 0 ? y - rg : 0;
}

int FlowRowLayout::arrange(const QRect& rect, bool apply) const
{
    return walk(rect.width(), placerAt(rect, apply));
}

QSize FlowRowLayout::sizeHint() const
{
    const int g = m_gap.at(parentWidget());
    int w = 0;
    for (QLayoutItem* item : m_items) {
        // The preferred width is that of all items in one run, with gaps only between them.
        if (!item->isEmpty())
            w += (w > 0 ? g : 0) + item->sizeHint().width();
    }
    return {w, heightForWidth(w)};
}

QSize FlowRowLayout::minimumSize() const
{
    int w = 0;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            w = std::max(w, item->minimumSize().width());
    }
    return {w, 0};
}

UnitColumnLayout::UnitColumnLayout(QWidget* parent, bool lastFills)
    : ArrangedLayout(parent)
    , m_lastFills(lastFills)
{
    setContentsMargins(0, 0, 0, 0);
}

void UnitColumnLayout::addSpaced(QWidget* widget, UnitLength above)
{
    // Items added without a spacing get a zero entry here, so the new entry lands at the new
    // item's index. This must come before addWidget, which lengthens m_items.
    m_above.resize(size_t(m_items.size()));
    m_above.push_back(above);
    addWidget(widget);
}

int UnitColumnLayout::spaceAbove(int index) const
{
    // The first item never has space above it, and items beyond the list have none recorded.
    if (index == 0 || size_t(index) >= m_above.size())
        return 0;
    return m_above[size_t(index)].at(parentWidget());
}

int UnitColumnLayout::arrange(const QRect& rect, bool apply) const
{
    int y = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        QLayoutItem* item = m_items[i];
        y += spaceAbove(i);
        int h = itemHeight(item, rect.width());
        // Filling applies only when placing, so a measured height stays the natural one. In a
        // height of 300 with the last item starting at 220, a natural 50 grows to 80; with too
        // little room it keeps its 50.
        if (apply && m_lastFills && i == m_items.size() - 1)
            h = std::max(h, rect.height() - y);
        if (apply)
            place(item, QRect(rect.left(), rect.top() + y, rect.width(), h));
        y += h;
    }
    return y;
}

QSize UnitColumnLayout::sizeHint() const
{
    int w = 0;
    for (QLayoutItem* item : m_items)
        w = std::max(w, item->sizeHint().width());
    return {w, heightForWidth(w)};
}

QSize UnitColumnLayout::minimumSize() const
{
    int w = 0;
    for (QLayoutItem* item : m_items)
        w = std::max(w, item->minimumSize().width());
    return {w, 0};
}

} // namespace velto
