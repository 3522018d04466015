/*
 * Stores and owns a layout's items and offers subclasses shared measuring and placing.
 */
#include "app/controls/layout/token_layout.h"

namespace velto {

TokenLayout::~TokenLayout()
{
    qDeleteAll(m_items);
}

QLayoutItem* TokenLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // The item leaves the list and with it the destructor's reach, so the caller now owns it.
    return m_items.takeAt(index);
}

int TokenLayout::itemHeight(QLayoutItem* item, int width)
{
    // An empty item, such as one with a hidden widget, takes no height.
    if (item->isEmpty())
        return 0;
    if (item->hasHeightForWidth())
        return item->heightForWidth(width);
    return item->sizeHint().height();
}

void TokenLayout::place(QLayoutItem* item, const QRect& rect)
{
    if (QWidget* w = item->widget())
        w->setGeometry(rect);
    else
        item->setGeometry(rect);
}

} // namespace velto
