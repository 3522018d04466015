#pragma once

#include "app/controls/text/text_style.h"

#include <QMarginsF>

namespace velto {

// One grid unit u, from the width a page has, and every text style and
// spacing derived from it.
class GridTokens {
public:
    static constexpr qreal kMinUnit = 6;
    static constexpr qreal kMaxUnit = 20;
    inline static const QString kFamily = QStringLiteral("DINPro");

    // u = clamp(width x 0.01, 6, 20); a width that is not a number counts as 0.
    explicit GridTokens(qreal width);

    static qreal unitFor(qreal width);
    qreal u() const { return m_u; }

    TextStyle textLabel() const;
    TextStyle textCaption() const;
    TextStyle textPanelTitle() const;
    TextStyle textHeading() const;
    TextStyle textTitle() const;
    TextStyle textValue() const;
    TextStyle textBody() const;

    QMarginsF pagePadding() const { return {3 * m_u, 3 * m_u, 3 * m_u, 3 * m_u}; }
    QMarginsF panelPadding() const { return {0.5 * m_u, 0.5 * m_u, 0.5 * m_u, 0.5 * m_u}; }
    qreal panelContentInset() const { return panelPadding().left() + 0.5 * m_u; }
    qreal labelLineHeight() const { return textLabel().fontSize() * 1.45; }
    qreal labeledFieldTop() const { return labelLineHeight() + 0.5 * m_u + 0.15 * m_u; }
    qreal cardTitleAlignToPanelTitle() const { return 2 * m_u + m_u; }

private:
    TextStyle style(qreal size, QRgb color, qreal letterSpacing) const;
    qreal m_u;
};

} // namespace velto
