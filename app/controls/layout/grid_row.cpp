/*
 * Splits a row's width among its cells by span and places each child in its share. The method
 * spans does the horizontal arithmetic, and both rowHeight and setGeometry start from its result,
 * so the height measured for a width belongs to the same cell widths that are later applied. The
 * widget supplies the inset, the stretch flag and the gutter, which it looks up among its
 * ancestors on each call. The layout keeps a list of spans parallel to its items, so cells have to
 * enter through addCell.
 */
#include "app/controls/layout/grid_row.h"

#include "app/controls/layout/token_layout.h"

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

// A horizontal extent in whole pixels, with x counted from the row's left edge.
struct Span {
    int x = 0;
    int width = 0;
};

class GridRowLayout : public TokenLayout {
public:
    GridRowLayout(GridRow* row)
        : TokenLayout(row)
        , m_row(row)
    {
        setContentsMargins(0, 0, 0, 0);
    }

    void addCell(QWidget* child, int span)
    {
        // addItem only stores the item, so the child has to be given its parent here.
        addChildWidget(child);
        addItem(new QWidgetItem(child));
        // Entry i of m_spans belongs to entry i of m_items; an item added without a span would
        // break the indexing in spans and minimumSize.
        m_spans.append(std::max(1, span));
        invalidate();
    }

    QLayoutItem* takeAt(int index) override
    {
        QLayoutItem* item = TokenLayout::takeAt(index);
        // A null item means the index was out of range, and then there is no span to remove
        // either.
        if (item)
            m_spans.removeAt(index);
        return item;
    }

    // Horizontal extent of each cell's child in a row `width` wide.
    QList<Span> spans(int width) const
    {
        QList<Span> out;
        const int n = count();
        if (n == 0)
            return out;
        const qreal p = m_row->horizontalInset();
        if (n == 1) {
            const int x0 = int(std::lround(p)), x1 = int(std::lround(width - p));
            out.append({x0, std::max(0, x1 - x0)});
            return out;
        }
        const auto gutter = m_row->gutterFor(width);
        // An empty list tells setGeometry that the cells cannot be laid out, and gives rowHeight
        // 0.
        if (!gutter)
            return out;
        const qreal g = *gutter;
        const qreal inner = std::max(0.0, width - 2 * p);
        qreal total = 0;
        for (int s : m_spans)
            total += s;
        qreal start = p;
        for (int i = 0; i < n; ++i) {
            // Shares are cut from the whole inner width, and half a gutter then comes off each
            // side of an inner boundary. Spans 1 and 3 in a row of 1000 with gutter 20 and no
            // inset meet at 250, which gives 0 to 240 and 260 to 1000.
            const qreal end = start + inner * m_spans[i] / total;
            const qreal left = start + (i > 0 ? g / 2 : 0);
            const qreal right = end - (i < n - 1 ? g / 2 : 0);
            // Both edges are rounded and the width is their difference, so rounding errors do not
            // add up along the row.
            const int x0 = int(std::lround(left)), x1 = int(std::lround(right));
            out.append({x0, std::max(0, x1 - x0)});
            start = end;
        }
        return out;
    }

    int rowHeight(int width) const
    {
        int h = 0;
        const QList<Span> cells = spans(width);
        for (int i = 0; i < cells.size(); ++i)
            h = std::max(h, itemHeight(m_items[i], cells[i].width));
        return h;
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        const QList<Span> cells = spans(rect.width());
        for (int i = 0; i < count(); ++i) {
            QLayoutItem* item = m_items[i];
            if (i >= cells.size()) {
                // Without an extent the child is collapsed to nothing at the row's corner instead
                // of keeping its old geometry.
                place(item, QRect(rect.topLeft(), QSize(0, 0)));
                continue;
            }
            const Span c = cells[i];
            // Without stretch a cell keeps its own height, but never more than the row has.
            const int h = m_row->stretch() ? rect.height() : std::min(rect.height(), itemHeight(item, c.width));
            place(item, QRect(rect.left() + c.x, rect.top(), c.width, h));
        }
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return rowHeight(width); }

    QSize sizeHint() const override
    {
        int w = 0, h = 0;
        for (QLayoutItem* item : m_items) {
            const QSize s = item->sizeHint();
            w += s.width();
            h = std::max(h, s.height());
        }
        // Where the gutter depends on the width, it is taken from the sum of the cells' hints. An
        // empty row keeps g at 0, so the factor count() - 1 = -1 below has no effect.
        const qreal g = count() > 1 ? m_row->gutterFor(w).value_or(0) : 0;
        return QSize(int(std::ceil(w + (count() - 1) * g + 2 * m_row->horizontalInset())), h);
    }

    QSize minimumSize() const override
    {
        // The narrowest row in which every cell still gets its minimum width.
        qreal total = 0;
        for (int s : m_spans)
            total += s;
        qreal w = 0;
        int h = 0;
        for (int i = 0; i < count(); ++i) {
            const QSize m = m_items[i]->minimumSize();
            // A cell with span 1 of 4 and a minimum of 60 asks for 240 before gutters and inset,
            // and the largest such demand wins. A single cell is not scaled, because spans ignores
            // its span too.
            w = std::max(w, count() == 1 ? m.width() : m.width() * total / m_spans[i]);
            h = std::max(h, m.height());
        }
        const qreal g = count() > 1 ? m_row->gutterFor(w).value_or(0) : 0;
        return QSize(int(std::ceil(w + (count() - 1) * g + 2 * m_row->horizontalInset())), h);
    }

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    GridRow* m_row;
    QList<int> m_spans;
};

} // namespace

// A negative, infinite or NaN inset becomes 0, so the layout can subtract it without a check.
GridRow::GridRow(bool stretch, qreal horizontalInset, QWidget* parent)
    : QWidget(parent)
    , m_stretch(stretch)
    , m_inset(std::isfinite(horizontalInset) ? std::max(0.0, horizontalInset) : 0.0)
{
    new GridRowLayout(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

GridRow::GridRow(std::vector<Cell> cells, bool stretch, qreal horizontalInset, QWidget* parent)
    : GridRow(stretch, horizontalInset, parent)
{
    for (const Cell& c : cells)
        addCell(c.child, c.span);
}

void GridRow::addCell(QWidget* child, int span)
{
    // The cast relies on the layout installed by the constructor staying in place.
    static_cast<GridRowLayout*>(layout())->addCell(child, span);
}

std::optional<qreal> GridRow::gutterFor(qreal width) const
{
    // A GridProvider at any height wins over a GridGutterProvider, even a nearer one. With u = 10
    // the gutter is 20; with neither above, a row of 1000 gets 13.
    if (auto tokens = GridProvider::maybeOf(this))
        return 2 * tokens->u();
    if (auto gutter = GridGutterProvider::maybeOf(this))
        return *gutter;
    if (std::isfinite(width) && width > 0)
        return 0.013 * width;
    return std::nullopt;
}

} // namespace velto
