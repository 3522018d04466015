/*
 * Insets a single child by u at the left and right and by the body's `top` above. Placing,
 * measuring and the size hints round these insets the same way, so the space asked for matches the
 * space used. Only the first item is laid out.
 */
#include "app/controls/layout/card_body.h"

#include "app/controls/layout/token_layout.h"

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

class CardBodyLayout : public TokenLayout {
public:
    CardBodyLayout(CardBody* body)
        : TokenLayout(body)
        , m_body(body)
    {
    }

    QRect inner(const QRect& rect) const
    {
        const int side = int(std::lround(tokens().u()));
        const int top = int(std::lround(m_body->top()));
        return rect.adjusted(side, top, -side, 0);
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_items.isEmpty())
            place(m_items.front(), inner(rect));
    }

    bool hasHeightForWidth() const override { return true; }
    // With width 300, u = 8 and top = 12, the child is measured at 284 and 12 is added to its
    // height. A width below 2u measures it at 0 rather than at a negative width.
    int heightForWidth(int width) const override
    {
        const QRect r = inner(QRect(0, 0, width, 0));
        return r.top() + (m_items.isEmpty() ? 0 : itemHeight(m_items.front(), std::max(0, r.width())));
    }

    QSize sizeHint() const override
    {
        const QSize pad(2 * int(std::lround(tokens().u())), int(std::lround(m_body->top())));
        return (m_items.isEmpty() ? QSize(0, 0) : m_items.front()->sizeHint()) + pad;
    }

    QSize minimumSize() const override
    {
        const QSize pad(2 * int(std::lround(tokens().u())), int(std::lround(m_body->top())));
        return (m_items.isEmpty() ? QSize(0, 0) : m_items.front()->minimumSize()) + pad;
    }

private:
    CardBody* m_body;
};

// Keeps NaN and infinity away from the std::lround calls in the layout, whose result for them is
// unspecified.
qreal finiteOrZero(qreal v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

CardBody::CardBody(QWidget* child, qreal top, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_top(finiteOrZero(top))
{
    auto* l = new CardBodyLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    if (child)
        l->addWidget(child);
}

} // namespace velto
