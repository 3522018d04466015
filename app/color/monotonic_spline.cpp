/*
 * Filters the control points once, computes their secants and tangents, and answers each
 * evaluation from those stored arrays.
 */
#include "app/color/monotonic_spline.h"

#include "app/color/monotone_hermite.h"

#include <cmath>

namespace velto {

MonotonicSpline::MonotonicSpline(const QList<QPointF>& points)
{
    m_x.reserve(std::size_t(points.size()));
    m_y.reserve(std::size_t(points.size()));
    for (const QPointF& p : points) {
        // Skipping the whole point keeps m_x and m_y the same length, so index i stays one point.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        m_x.push_back(p.x());
        m_y.push_back(p.y());
    }
    m_slopes = hermite::secants(m_x, m_y);
    m_tangents = hermite::tangents(m_slopes);
}

double MonotonicSpline::evaluate(double x) const
{
    return hermite::evaluate(m_x, m_y, m_slopes, m_tangents, x);
}

} // namespace velto
