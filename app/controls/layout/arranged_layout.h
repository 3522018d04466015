#pragma once

#include "app/controls/layout/token_layout.h"

namespace velto {

// A height-for-width layout that measures by laying out without placing,
// so that the height it reports is the height it lays out.
class ArrangedLayout : public TokenLayout {
public:
    using TokenLayout::TokenLayout;

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }

protected:
    // Lays out into `rect`, or only measures when `apply` is false; returns
    // the height used.
    virtual int arrange(const QRect& rect, bool apply) const = 0;

    // For layouts that walk their items at a width from the origin: places
    // each at `rect`'s corner when applying.
    static auto placerAt(const QRect& rect, bool apply)
    {
        return [rect, apply](QLayoutItem* item, const QRect& r) {
            if (apply)
                place(item, r.translated(rect.topLeft()));
        };
    }
};

} // namespace velto
