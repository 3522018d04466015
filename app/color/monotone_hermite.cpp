#include "app/color/monotone_hermite.h"

#include <cmath>
#include <cstddef>

namespace velto::hermite {
namespace {

constexpr double kZeroGap = 1e-6;
constexpr double kLimit = 9.0;  // α² + β² beyond this would overshoot

} // namespace

std::vector<double> secants(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<double> delta;
    if (x.size() < 2)
        return delta;
    delta.reserve(x.size() - 1);
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        double d = x[i + 1] - x[i];
        if (d == 0)
            d = kZeroGap;
        delta.push_back((y[i + 1] - y[i]) / d);
    }
    return delta;
}

std::vector<double> tangents(const std::vector<double>& delta)
{
    if (delta.empty())
        return {};
    const std::size_t n = delta.size() + 1;
    std::vector<double> m(n, 0.0);
    m[0] = delta[0];
    m[n - 1] = delta[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i)
        m[i] = delta[i - 1] * delta[i] > 0 ? (delta[i - 1] + delta[i]) / 2 : 0.0;

    // Each gap works on the tangents as the previous gap left them.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (delta[i] == 0) {
            m[i] = 0;
            m[i + 1] = 0;
            continue;
        }
        const double alpha = m[i] / delta[i];
        const double beta = m[i + 1] / delta[i];
        const double s = alpha * alpha + beta * beta;
        if (s > kLimit) {
            const double tau = 3 / std::sqrt(s);
            m[i] = tau * alpha * delta[i];
            m[i + 1] = tau * beta * delta[i];
        }
    }
    return m;
}

double evaluate(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& delta,
                const std::vector<double>& m, double at)
{
    const std::size_t n = x.size();
    if (n == 0)
        return 0;
    if (!(at > x[0]) || n == 1)
        return y[0];
    if (at >= x[n - 1])
        return y[n - 1];

    std::size_t i = 0;
    while (i + 2 < n && !(at <= x[i + 1]))
        ++i;
    // x[i] < at < x[i + 1] here, so h is never zero even where two points
    // share an x.
    const double h = x[i + 1] - x[i];
    const double t = (at - x[i]) / h;
    if (m[i] == delta[i] && m[i + 1] == delta[i])
        return y[i] + (y[i + 1] - y[i]) * t;

    const double t2 = t * t;
    const double t3 = t2 * t;
    const double v = (2 * t3 - 3 * t2 + 1) * y[i] + (t3 - 2 * t2 + t) * h * m[i] + (-2 * t3 + 3 * t2) * y[i + 1]
        + (t3 - t2) * h * m[i + 1];
    // Secants that overflowed (huge values across a 1e-6 gap) would give
    // inf − inf here; the straight blend of two finite ends cannot.
    if (!std::isfinite(v))
        return y[i] * (1 - t) + y[i + 1] * t;
    return v;
}

} // namespace velto::hermite
