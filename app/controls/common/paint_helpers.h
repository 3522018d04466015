#pragma once
// Small helpers that painting and sizing code across the kit share.
#include <QColor>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace velto {

// A length in whole pixels; 0 for NaN and infinities.
inline int px(qreal v)
{
    return std::isfinite(v) ? int(std::lround(v)) : 0;
}

// The whole pixels a length needs. Rounding noise just above a whole number
// does not cost a pixel.
inline int ceilPx(qreal v)
{
    return std::isfinite(v) ? int(std::ceil(std::max(0.0, v) - 1e-6)) : 0;
}

inline QColor withAlpha(QRgb rgb, qreal alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

inline QPen roundPen(const QColor& c, qreal width, bool roundJoin = true)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, roundJoin ? Qt::RoundJoin : Qt::BevelJoin);
}

} // namespace velto
