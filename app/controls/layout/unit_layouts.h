#pragma once

#include "app/controls/layout/arranged_layout.h"

#include <vector>

namespace velto {

// A length in grid units, or in pixels where no grid tokens are above.
struct UnitLength {
    double units = 0;
    double withoutTokens = 0;
    // Fixed pixels whatever the tokens.
    static UnitLength px(double pixels) { return {0, pixels, true}; }
    bool fixed = false;

    [[nodiscard]] int at(const QWidget* context) const;
};

// Items at their preferred size, filled left to right into runs that wrap,
// aligned at their tops; the runs start at the left or are centred.
class FlowRowLayout : public ArrangedLayout {
public:
    FlowRowLayout(QWidget* parent, UnitLength gap, UnitLength runGap, bool centred);

    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    int arrange(const QRect& rect, bool apply) const override;

private:
    template <typename F>
    int walk(int width, F&& place) const;

    UnitLength m_gap;
    UnitLength m_runGap;
    bool m_centred;
};

// Items one above the other, each stretched across the width, with the
// given space above each; the last item may take the height left over.
class UnitColumnLayout : public ArrangedLayout {
public:
    UnitColumnLayout(QWidget* parent, bool lastFills = false);

    // `above`: the space between this item and the one before.
    void addSpaced(QWidget* widget, UnitLength above);
    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    int arrange(const QRect& rect, bool apply) const override;

private:
    int spaceAbove(int index) const;

    std::vector<UnitLength> m_above;
    bool m_lastFills;
};

} // namespace velto
