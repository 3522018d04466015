/*
 * Lays items out in one row by measuring them at natural size and applying one common scale to
 * sizes and gaps. natural() is the single source of those measures for setGeometry, heightForWidth
 * and sizeHint, so the three agree.
 */
#include "app/system/adc/adc_fit_row.h"

#include <algorithm>
#include <cmath>

namespace velto {

AdcFitRow::AdcFitRow(QWidget* owner, const QList<QWidget*>& widgets, QList<double> gapUnits)
    : TokenLayout(owner)
    , m_gapUnits(std::move(gapUnits))
{
    setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets)
        addWidget(w);
}

double AdcFitRow::gapAfter(int index) const
{
    return m_gapUnits.value(index, 1.0) * tokens().u();
}

// An empty item adds no width, but the gap after it still counts.
QSize AdcFitRow::natural(QList<QSize>* sizes) const
{
    double w = 0;
    int h = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const QSize s = m_items[i]->isEmpty() ? QSize(0, 0) : m_items[i]->sizeHint();
        if (sizes)
            sizes->append(s);
        w += s.width() + (i + 1 < m_items.size() ? gapAfter(i) : 0);
        h = std::max(h, s.height());
    }
    return {int(std::ceil(w)), h};
}

void AdcFitRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    QList<QSize> sizes;
    const QSize all = natural(&sizes);
    // A row of 300 by 40 in a space of 150 by 60 gets k = 0.5: an item 40 high becomes 20 and sits
    // 20 below the top.
    const double k = all.width() > rect.width() && all.width() > 0 ? double(rect.width()) / all.width() : 1.0;
    double x = rect.left() + (rect.width() - all.width() * k) / 2;
    for (int i = 0; i < m_items.size(); ++i) {
        const QSizeF s = QSizeF(sizes[i]) * k;
        const double y = rect.top() + (rect.height() - s.height()) / 2;
        place(m_items[i], QRectF(QPointF(x, y), s).toRect());
        x += s.width() + gapAfter(i) * k;
    }
}

int AdcFitRow::heightForWidth(int width) const
{
    // Applies the same shrinking: 300 by 40 at width 150 needs a height of 20.
    const QSize all = natural();
    if (all.width() > width && all.width() > 0)
        return int(std::lround(all.height() * double(width) / all.width()));
    return all.height();
}

QSize AdcFitRow::sizeHint() const
{
    return natural();
}

} // namespace velto
