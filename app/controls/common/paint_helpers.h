#pragma once
// Small helpers that painting and sizing code across the kit share.
#include <QColor>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace velto {

// The kit's one conversion of a length to whole pixels. NaN is 0, and a
// length is held inside what a widget may measure, so no result overflows.
inline constexpr qreal kMaxPx = 16777215;  // QWIDGETSIZE_MAX

// A length rounded to whole pixels.
inline int px(qreal v)
{
    return std::isfinite(v) ? int(std::lround(std::clamp(v, -kMaxPx, kMaxPx))) : 0;
}

// The whole pixels a length needs, 0 for none. Rounding noise just above a
// whole number does not cost a pixel.
inline int ceilPx(qreal v)
{
    return std::isfinite(v) ? int(std::ceil(std::clamp(v, 0.0, kMaxPx) - 1e-6)) : 0;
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
