#pragma once

#include <span>
#include <utility>
#include <vector>

namespace velto::lut {

// One channel curve of a colour page for export: a monotone cubic through
// the page's curve points, clamped to [0, 1].
class Lut1D {
public:
    // Keeps the pairs with x ≥ 0 and y ≥ 0 (both finite), sorted by x with
    // equal x in their given order. Fewer than 2 give the identity curve.
    [[nodiscard]] static Lut1D fromPoints(std::span<const std::pair<double, double>> points);

    // The device's form of a curve: x0, y0, x1, y1, …; an odd last value is
    // ignored.
    [[nodiscard]] static Lut1D fromFlatList(std::span<const double> values);

    [[nodiscard]] static Lut1D identity();

    // In [0, 1], never NaN.
    [[nodiscard]] double eval(double x) const;

private:
    Lut1D() = default;

    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<double> m_secants;
    std::vector<double> m_tangents;
};

} // namespace velto::lut
