/*
 * Places children in rows of equal-width cells and measures the height they need. A single pass,
 * walk, works out each child's rectangle and hands it to a callback; arrange supplies that
 * callback from the rectangle and the apply flag, so both uses share one calculation. The widget
 * holds the column count and the layout reads it back through its pointer, while u is looked up
 * anew in each pass.
 */
#include "app/controls/layout/control_grid.h"

#include "app/controls/layout/arranged_layout.h"

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

class ControlGridLayout : public ArrangedLayout {
public:
    ControlGridLayout(ControlGrid* grid)
        : ArrangedLayout(grid)
        , m_grid(grid)
    {
        setContentsMargins(0, 0, 0, 0);
    }

    // The child's size in a cell leaving `available` width: its preferred
    // size, scaled down as a whole when it is wider.
    static QSize fitted(QLayoutItem* item, qreal available)
    {
        QSize s = item->sizeHint();
        if (item->hasHeightForWidth())
            s.setHeight(item->heightForWidth(s.width()));
        if (s.width() > available && s.width() > 0) {
            // The width is floored so it never exceeds the cell, while the height is rounded: 200
            // x 101 with 150 available gives k = 0.75 and 150 x 76. Negative room counts as 0.
            const qreal k = std::max(0.0, available) / s.width();
            s = QSize(int(std::floor(s.width() * k)), int(std::lround(s.height() * k)));
        }
        return s.expandedTo(QSize(0, 0));
    }

    template <typename F>
    int walk(int width, F&& place) const
    {
        const int c = m_grid->columns();
        const qreal u = tokens().u();
        // The ControlGrid constructor keeps the column count at 1 or more, so the divisor is never
        // 0.
        const qreal slot = qreal(width) / c;
        const qreal side = 0.25 * u;
        int y = 0;
        for (int row = 0; row * c < count(); ++row) {
            if (row > 0)
                y += int(std::lround(u));
            int rowHeight = 0;
            for (int col = 0; col < c && row * c + col < count(); ++col) {
                QLayoutItem* item = m_items[row * c + col];
                // An empty item still uses up its cell but adds nothing to the row's height.
                const QSize s = item->isEmpty() ? QSize(0, 0) : fitted(item, slot - 2 * side);
                // With width 400, 4 columns and u = 10, a slot is 100 and leaves 95 for the child;
                // one 45 wide in column 1 starts at 100 + 2.5 + 25 = 127.5.
                const qreal left = col * slot + side + (slot - 2 * side - s.width()) / 2;
                place(item, QRect(QPoint(int(std::lround(left)), y), s));
                rowHeight = std::max(rowHeight, s.height());
            }
            y += rowHeight;
        }
        return y;
    }

    int arrange(const QRect& rect, bool apply) const override { return walk(rect.width(), placerAt(rect, apply)); }

    QSize sizeHint() const override
    {
        const qreal side = 0.25 * tokens().u();
        int cell = 0;
        for (QLayoutItem* item : m_items)
            cell = std::max(cell, item->sizeHint().width());
        // Inverts the slot arithmetic of walk: a widest child of 95 with u = 10 and 4 columns asks
        // for 400.
        const int w = int(std::ceil((cell + 2 * side) * m_grid->columns()));
        return QSize(w, heightForWidth(w));
    }

    QSize minimumSize() const override { return QSize(0, 0); }

private:
    ControlGrid* m_grid;
};

} // namespace

ControlGrid::ControlGrid(int columns, QWidget* parent)
    : QWidget(parent)
    , m_columns(std::max(1, columns))
{
    new ControlGridLayout(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ControlGrid::ControlGrid(const QList<QWidget*>& children, int columns, QWidget* parent)
    : ControlGrid(columns, parent)
{
    for (QWidget* c : children)
        addChild(c);
}

void ControlGrid::addChild(QWidget* child)
{
    layout()->addWidget(child);
}

} // namespace velto
