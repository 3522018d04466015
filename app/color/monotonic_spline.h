#pragma once

#include <QList>
#include <QPointF>

#include <vector>

namespace velto {

// Monotone cubic Hermite curve with Fritsch–Carlson tangents: between control
// points that rise or fall monotonically it never overshoots. Immutable; the
// curves editor builds a new one whenever its points change.
class MonotonicSpline {
public:
    // `points` sorted by x ascending, at least 2 (the caller filters and
    // sorts). Points with a coordinate that is not finite are left out, so
    // nothing the curve yields is NaN or infinite.
    explicit MonotonicSpline(const QList<QPointF>& points);

    // The curve at x, not clamped; left of the first point and right of the
    // last it is the end value.
    [[nodiscard]] double evaluate(double x) const;

    int pointCount() const { return int(m_x.size()); }

private:
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<double> m_slopes;    // one secant per gap
    std::vector<double> m_tangents;  // one per point
};

} // namespace velto
