/*
 * Wraps a page's content in a padded widget inside a vertical scroll area. The constructor only
 * puts the empty area in place; setContent() then pads the inner widget, sets the area's look and
 * inserts the result. The padding follows the grid unit, and the height is worked out from the
 * width the area gives.
 */
#include "app/pages/scrolled_page.h"

#include "app/controls/common/palette.h"
#include "app/controls/layout/token_layout.h"

#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <cmath>

namespace velto {
namespace {

class PagePaddingLayout : public TokenLayout {
public:
    using TokenLayout::TokenLayout;

    int pad() const { return int(std::lround(3 * tokens().u())); }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_items.isEmpty())
            place(m_items.front(), rect.adjusted(pad(), pad(), -pad(), -pad()));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int p = pad();
        // The inner widget is measured at the width left between the pads: with a pad of 30 and a
        // width of 400 it is asked for its height at 340, and 60 is added.
        return 2 * p + (m_items.isEmpty() ? 0 : itemHeight(m_items.front(), std::max(0, width - 2 * p)));
    }
    QSize sizeHint() const override
    {
        const int p = pad();
        const QSize s = m_items.isEmpty() ? QSize() : m_items.front()->sizeHint();
        return {s.width() + 2 * p, heightForWidth(s.width() + 2 * p)};
    }
    // Only the padding counts as minimum, so a wide inner widget does not push the content past
    // the viewport, where no horizontal bar could reach it.
    QSize minimumSize() const override { return {2 * pad(), 2 * pad()}; }
};

} // namespace

ScrolledPage::ScrolledPage(QWidget* parent)
    : GridProvider(parent)
    , m_scroll(new QScrollArea)
{
    setChild(m_scroll);
}

void ScrolledPage::setContent(QWidget* inner, const QString& contentName)
{
    auto* content = new QWidget;
    content->setObjectName(contentName);
    new PagePaddingLayout(content);
    content->layout()->addWidget(inner);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content takes the viewport's width, which the height-for-width layout relies on.
    m_scroll->setWidgetResizable(true);
    QPalette colours = m_scroll->palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(palette::kSurface));
    colours.setColor(QPalette::Base, QColor::fromRgba(palette::kSurface));
    m_scroll->setPalette(colours);
    m_scroll->setWidget(content);
    notifyDependants(m_scroll);
}

void ScrolledPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(palette::kSurface));
}

} // namespace velto
