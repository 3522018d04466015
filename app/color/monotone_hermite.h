#pragma once

// The Fritsch–Carlson monotone cubic Hermite scheme shared by the editor's
// spline and the export curve, so that the two can never drift apart.
#include <vector>

namespace velto::hermite {

// One secant per gap. A gap of zero width counts as 1e-6 wide, so that two
// points with equal x give a steep but finite secant instead of a division
// by zero.
[[nodiscard]] std::vector<double> secants(const std::vector<double>& x, const std::vector<double>& y);

// One tangent per point from the secants: averaged inside a monotone run,
// zero at an extremum or beside a flat gap, then limited gap by gap so that
// no segment overshoots.
[[nodiscard]] std::vector<double> tangents(const std::vector<double>& secants);

// The curve at `at`. x ascending and finite with at least 2 points; the
// result is the end value outside the points (NaN counts as left of them)
// and always finite.
[[nodiscard]] double evaluate(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& secants, const std::vector<double>& tangents,
                              double at);

} // namespace velto::hermite
