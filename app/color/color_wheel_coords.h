#pragma once

#include "app/color/color_matrix_analysis.h"

#include <QColor>
#include <QPointF>

#include <array>

namespace velto {

// Red, green, blue; nominally 0 to 1, but out-of-gamut values are carried
// through unchanged.
using Rgb = std::array<double, 3>;

// A point of the opponent-colour plane: origin at white, the neutral axis
// as z, y pointing up. The wheel disk has a radius of 2 units.
struct WheelCoords {
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const WheelCoords&) const = default;
};

[[nodiscard]] WheelCoords rgbToWheelCoords(const Rgb& rgb);
// The exact inverse of rgbToWheelCoords.
[[nodiscard]] Rgb wheelCoordsToRgb(double x, double y, double z);
// A pointer position inside a side x side square (screen y down) to the
// colour it stands for at height z; positions beyond the rim count as on it.
[[nodiscard]] Rgb wheelPositionToRgb(QPointF position, double side, double z);

// The 3 x 3 colour matrix of one owner, rows the output channels.
class ColorSpaceMatrix {
public:
    ColorSpaceMatrix() = default;
    explicit ColorSpaceMatrix(const Matrix3x3& rows) : m_rows(rows) {}

    // A copy: editing it leaves the held matrix as it was.
    [[nodiscard]] Matrix3x3 matrix() const { return m_rows; }

    // The owner writes columns (the output of one input channel) or single
    // entries; an index outside 0..2 is ignored.
    void setEntry(int row, int column, double value);
    void setColumn(int column, const Rgb& values);

    bool operator==(const ColorSpaceMatrix&) const = default;

private:
    Matrix3x3 m_rows{};
};

// The 8-bit channels of a colour: each real channel times 255, rounded half
// away from zero and clamped to 0..255.
class Rgb8 {
public:
    explicit Rgb8(const QColor& color) : m_color(color.toRgb()) {}

    [[nodiscard]] int r8() const { return to8(m_color.redF()); }
    [[nodiscard]] int g8() const { return to8(m_color.greenF()); }
    [[nodiscard]] int b8() const { return to8(m_color.blueF()); }

    [[nodiscard]] static int to8(double channel);

private:
    QColor m_color;
};

} // namespace velto
