/*
 * Works out two figures about a 3x3 matrix: how close it is to singular and how much input bias it
 * calls for. Both need the inverse, which is taken as the adjugate divided by the determinant. A
 * determinant too near zero gives infinity before any division, and NaN is passed through to the
 * caller.
 */
#include "app/color/color_matrix_analysis.h"

#include <cmath>
#include <limits>

namespace velto {
namespace {

using Vec3 = std::array<double, 3>;

// An absolute limit, so scale matters: 0.0001 times the identity has determinant 1e-12 and counts
// as singular.
constexpr double kSingular = 1e-10;

Vec3 column(const Matrix3x3& m, int j) { return {m[0][j], m[1][j], m[2][j]}; }

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double determinant(const Matrix3x3& m)
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
        - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The rows of the adjugate are the cross products of the columns.
std::array<Vec3, 3> adjugateRows(const Matrix3x3& m)
{
    const Vec3 c0 = column(m, 0), c1 = column(m, 1), c2 = column(m, 2);
    return {cross(c1, c2), cross(c2, c0), cross(c0, c1)};
}

} // namespace

double computeConditionNumber(const Matrix3x3& m)
{
    double s = 0;
    for (const auto& row : m)
        for (double v : row)
            s += v * v;
    const double det = determinant(m);
    // A NaN determinant falls through and yields NaN.
    if (std::fabs(det) < kSingular)
        return std::numeric_limits<double>::infinity();
    double t = 0;
    for (const auto& row : adjugateRows(m))
        for (double v : row)
            t += v * v;
    // The identity gives sqrt(3) * sqrt(3) / 1 = 3, the lowest value this norm allows for a 3x3
    // matrix.
    return std::sqrt(s) * (std::sqrt(t) / std::fabs(det));
}

double computeRequiredAdcBias(const Matrix3x3& m)
{
    Vec3 n{};
    double s = 1;
    for (int i = 0; i < 3; ++i) {
        double neg = 0, pos = 0;
        for (double v : m[i]) {
            if (v > 0)
                pos += v;
            else
                neg += v;
        }
        // For the row 1.5, -0.3, -0.2 this is -0.5, and the row's span is 1.5 + 0.5 = 2, which
        // raises s from 1 to 2.
        n[i] = neg;
        if (pos - neg > s)
            s = pos - neg;
    }
    // The solve below multiplies by s again, so apart from rounding neither the span nor this
    // margin changes the result.
    s *= 1.05;
    Vec3 b;
    for (int j = 0; j < 3; ++j)
        b[j] = -n[j] / s;

    const double det = determinant(m);
    if (std::isnan(det))
        return std::numeric_limits<double>::quiet_NaN();
    if (std::fabs(det) < kSingular)
        return std::numeric_limits<double>::infinity();

    const auto adj = adjugateRows(m);
    double result = 0;
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        for (int j = 0; j < 3; ++j)
            v += (adj[i][j] / det * s) * b[j];
        const double a = std::fabs(v);
        // A NaN anywhere must survive the max, not be dropped by it.
        if (std::isnan(a))
            return a;
        if (a > result)
            result = a;
    }
    return result;
}

} // namespace velto
