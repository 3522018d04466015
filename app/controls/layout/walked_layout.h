#pragma once

#include "app/controls/layout/token_layout.h"

namespace velto {

// A token layout that places its items in one pass, `Derived::walk(width,
// place)`, which calls place(item, rect) for each item and gives the height
// used. Laying out and measuring then cannot disagree: both are that pass.
template <typename Derived>
class WalkedLayout : public TokenLayout {
public:
    using TokenLayout::TokenLayout;

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        derived().walk(rect.width(),
                       [&rect](QLayoutItem* item, const QRect& r) { place(item, r.translated(rect.topLeft())); });
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return derived().walk(width, [](QLayoutItem*, const QRect&) {});
    }

private:
    const Derived& derived() const { return static_cast<const Derived&>(*this); }
};

} // namespace velto
