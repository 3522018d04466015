#include "app/color/color_wheel_coords.h"

#include <cmath>

namespace velto {
namespace {

constexpr double kInvSqrt2 = 0.7071067811865475;
constexpr double kInvSqrt6 = 0.4082482904638631;
constexpr double kTwoInvSqrt6 = 0.8164965809277261;
constexpr double kInvSqrt3 = 0.5773502691896258;

bool validIndex(int i) { return i >= 0 && i < 3; }

} // namespace

// The zero coefficients stay in the sums on purpose: a non-finite channel
// must make every coordinate that nominally ignores it non-finite too.
WheelCoords rgbToWheelCoords(const Rgb& rgb)
{
    const double dr = rgb[0] - 1, dg = rgb[1] - 1, db = rgb[2] - 1;
    return {kInvSqrt2 * dr - kInvSqrt2 * dg + 0.0 * db,
            kInvSqrt6 * dr + kInvSqrt6 * dg - kTwoInvSqrt6 * db,
            kInvSqrt3 * (dr + dg + db)};
}

Rgb wheelCoordsToRgb(double x, double y, double z)
{
    return {1 + kInvSqrt2 * x + kInvSqrt6 * y + kInvSqrt3 * z,
            1 - kInvSqrt2 * x + kInvSqrt6 * y + kInvSqrt3 * z,
            1 + 0.0 * x - kTwoInvSqrt6 * y + kInvSqrt3 * z};
}

Rgb wheelPositionToRgb(QPointF position, double side, double z)
{
    const double rho = side / 2;
    double dx = position.x() - rho, dy = position.y() - rho;
    const double len = std::hypot(dx, dy);
    if (len > rho) {
        dx *= rho / len;
        dy *= rho / len;
    }
    return wheelCoordsToRgb(dx / rho * 2, -dy / rho * 2, z);
}

void ColorSpaceMatrix::setEntry(int row, int column, double value)
{
    if (validIndex(row) && validIndex(column))
        m_rows[row][column] = value;
}

void ColorSpaceMatrix::setColumn(int column, const Rgb& values)
{
    if (!validIndex(column))
        return;
    for (int row = 0; row < 3; ++row)
        m_rows[row][column] = values[row];
}

int Rgb8::to8(double channel)
{
    // NaN has no nearest byte; treat it as black rather than let lround decide.
    if (std::isnan(channel))
        return 0;
    const double scaled = std::round(channel * 255);
    if (scaled <= 0)
        return 0;
    if (scaled >= 255)
        return 255;
    return int(scaled);
}

} // namespace velto
