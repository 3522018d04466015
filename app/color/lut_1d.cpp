/*
 * Turns curve points into a monotone cubic and evaluates it. The flat-list and identity builders
 * both go through the point builder, which filters, sorts and computes the secants and tangents
 * once, so evaluation only reads the stored arrays.
 */
#include "app/color/lut_1d.h"

#include "app/color/monotone_hermite.h"

#include <algorithm>
#include <cmath>

namespace velto::lut {

Lut1D Lut1D::fromPoints(std::span<const std::pair<double, double>> points)
{
    std::vector<std::pair<double, double>> kept;
    kept.reserve(points.size());
    for (const auto& [x, y] : points) {
        // NaN fails both comparisons; infinity is refused separately.
        if (x >= 0 && y >= 0 && std::isfinite(x) && std::isfinite(y))
            kept.emplace_back(x, y);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (kept.size() < 2)
        kept = {{0.0, 0.0}, {1.0, 1.0}};

    Lut1D lut;
    lut.m_x.reserve(kept.size());
    lut.m_y.reserve(kept.size());
    for (const auto& [x, y] : kept) {
        lut.m_x.push_back(x);
        lut.m_y.push_back(y);
    }
    lut.m_secants = hermite::secants(lut.m_x, lut.m_y);
    lut.m_tangents = hermite::tangents(lut.m_secants);
    return lut;
}

Lut1D Lut1D::fromFlatList(std::span<const double> values)
{
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(values.size() / 2);
    // The bound i + 1 keeps the second read inside the span: five values give pairs at 0 and 2,
    // and the fifth is dropped.
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        pairs.emplace_back(values[i], values[i + 1]);
    return fromPoints(pairs);
}

Lut1D Lut1D::identity()
{
    // An empty span has fewer than two points, so the fallback line from (0, 0) to (1, 1) is
    // built.
    return fromPoints({});
}

double Lut1D::eval(double x) const
{
    const double v = hermite::evaluate(m_x, m_y, m_secants, m_tangents, x);
    return std::clamp(v, 0.0, 1.0);
}

} // namespace velto::lut
