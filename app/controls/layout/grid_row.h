#pragma once

#include <QWidget>

#include <optional>
#include <vector>

namespace velto {

// One row of cells whose widths are strictly proportional to their spans,
// separated by a gutter: 2u under a GridProvider, else the gutter of a
// GridGutterProvider, else 1.3 % of the row's width. A single cell takes the
// whole width whatever its span.
class GridRow : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QWidget* child;
        int span;
    };

    // stretch: every cell as tall as the tallest; else cells keep their own
    // height, aligned at the top.
    explicit GridRow(bool stretch = true, qreal horizontalInset = 0, QWidget* parent = nullptr);
    GridRow(std::vector<Cell> cells, bool stretch = true, qreal horizontalInset = 0, QWidget* parent = nullptr);

    // A span below 1 counts as 1.
    void addCell(QWidget* child, int span);

    bool stretch() const { return m_stretch; }
    qreal horizontalInset() const { return m_inset; }
    // The gutter for a row of the given width, as the layout uses it; absent
    // when the row has no gutter source and no width (it then lays out
    // nothing).
    std::optional<qreal> gutterFor(qreal width) const;

private:
    bool m_stretch;
    qreal m_inset;
};

} // namespace velto
