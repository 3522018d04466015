/*
 * Draws a stored title in the middle of its widget, at a pixel size of 22 whatever the widget's
 * size or the grid unit.
 */
#include "app/controls/layout/placeholder_page.h"

#include "app/controls/common/palette.h"

#include <QPainter>

namespace velto {

PlaceholderPage::PlaceholderPage(QString title, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
{
}

void PlaceholderPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor::fromRgba(palette::kDimText));
    QFont f = font();
    f.setPixelSize(22);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, m_title);
}

} // namespace velto
