#pragma once

#include "app/controls/layout/grid_provider.h"

#include <QLayout>
#include <QList>

namespace velto {

// Base of the kit's layouts whose spacings are multiples of u: it keeps the
// items and reads the tokens at layout time, so a change of u only needs an
// invalidate (GridProvider sends one).
class TokenLayout : public QLayout {
public:
    using QLayout::QLayout;
    ~TokenLayout() override;

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    GridTokens tokens() const { return GridProvider::of(parentWidget()); }

    // Height of an item laid out at `width`.
    static int itemHeight(QLayoutItem* item, int width);
    // Gives the item exactly `rect`: the kit's layouts decide sizes
    // themselves, past the size policies QWidgetItem would apply.
    static void place(QLayoutItem* item, const QRect& rect);

protected:
    QList<QLayoutItem*> m_items;
};

} // namespace velto
