#pragma once

#include "app/link/paints_nothing.h"

#include <QList>
#include <QWidget>

namespace velto {

// Rows of equal cells, `columns` wide, filled row by row. Each child sits in
// its cell with 0.25u on either side, centred, at its preferred size or
// shrunk to fit (never grown); rows are u apart and aligned at their top.
class ControlGrid : public QWidget {
    Q_OBJECT
    VELTO_PAINTS_NOTHING
public:
    explicit ControlGrid(int columns, QWidget* parent = nullptr);
    ControlGrid(const QList<QWidget*>& children, int columns, QWidget* parent = nullptr);

    void addChild(QWidget* child);
    int columns() const { return m_columns; }

private:
    int m_columns;
};

} // namespace velto
