#pragma once

#include <array>

namespace velto {

// Rows are the output channels R, G, B; columns the input channels.
using Matrix3x3 = std::array<std::array<double, 3>, 3>;

// The Frobenius-norm condition number ||M|| * ||M^-1||; +inf when M is
// (near) singular.
double computeConditionNumber(const Matrix3x3& m);

// The largest input bias the matrix needs so that no output goes below its
// floor: the largest |x_i| of M x = -n, n_i being the sum of row i's entries
// not above 0. Never negative; +inf when M is (near) singular; NaN in, NaN out.
double computeRequiredAdcBias(const Matrix3x3& m);

} // namespace velto
