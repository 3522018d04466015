/*
 * Derives the grid unit from a page width and builds text styles from it. The unit is fixed at
 * construction, and each style is computed on request through the shared helper style, so nothing
 * has to be refreshed when a new GridTokens replaces an old one.
 */
#include "app/controls/layout/grid_tokens.h"
#include "app/controls/common/palette.h"

#include <algorithm>
#include <cmath>

namespace velto {

qreal GridTokens::unitFor(qreal width)
{
    // std::clamp would let a NaN through, since its comparisons are all false.
    if (std::isnan(width))
        width = 0;
    // Width 300 gives 3 and is raised to 6, 1200 gives 12, and 2500 gives 25 and is cut to 20.
    return std::clamp(width * 0.01, kMinUnit, kMaxUnit);
}

GridTokens::GridTokens(qreal width)
    : m_u(unitFor(width))
{
}

TextStyle GridTokens::style(qreal size, QRgb color, qreal letterSpacing) const
{
    TextStyle s;
    s.family = kFamily;
    s.size = size;
    s.weight = 400;
    s.color = QColor::fromRgba(color);
    s.letterSpacing = letterSpacing;
    s.tabularFigures = true;
    return s;
}

TextStyle GridTokens::textLabel() const
{
    return style(1.1 * m_u, palette::kLabelText, 0.0231 * m_u + 0.05);
}

TextStyle GridTokens::textCaption() const
{
    return style(0.9 * m_u, 0xFFACACB2, 0.0189 * m_u + 0.1);
}

TextStyle GridTokens::textPanelTitle() const
{
    const qreal size = 0.9 * m_u;
    // With u = 10 the size is 9 and the spacing 0.81 + 0.189 = 0.999.
    return style(size, 0xFFACACB2, 0.09 * size + 0.0189 * m_u);
}

TextStyle GridTokens::textHeading() const
{
    return style(1.4 * m_u, 0xFFFFFFFF, 0.0294 * m_u + 0.1);
}

TextStyle GridTokens::textTitle() const
{
    return style(2 * m_u, 0xFFFFFFFF, 0.042 * m_u + 0.15);
}

TextStyle GridTokens::textValue() const
{
    return textLabel().withColor(QColor::fromRgba(palette::kValueText));
}

TextStyle GridTokens::textBody() const
{
    return textLabel().withHeight(1.45).withColor(QColor::fromRgba(palette::kNoteText));
}

} // namespace velto
