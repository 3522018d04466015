#pragma once

#include "app/color/color_wheel_coords.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <array>

namespace velto {

// The analog path's colour matrix as the format card edits it: the chosen
// colour space, the matrix, each column as the primary its wheel moves, and
// each wheel's arc value (the column's height on the neutral axis). Plain
// state; the card sends what it reports.
class AnalogMatrixModel {
public:
    using Columns = std::array<Rgb, 3>;

    inline static const QString kRgb = QStringLiteral("RGB");
    inline static const QString kYuv = QStringLiteral("YUV");
    inline static const QString kCustom = QStringLiteral("Custom");

    // Starts as YUV, with the identity as the custom columns.
    AnalogMatrixModel();

    // A fresh matrix: the identity for "RGB" and for any name but "YUV".
    [[nodiscard]] static Matrix3x3 matrixForColorspace(const QString& name);

    const QString& colorSpace() const { return m_colorSpace; }
    const ColorSpaceMatrix& matrix() const { return m_matrix; }
    const Columns& primaries() const { return m_primaries; }
    const Columns& customPrimaries() const { return m_custom; }
    const std::array<double, 3>& sliderValues() const { return m_sliders; }

    // "Custom" brings back the columns of the last edit; any other name
    // loads its own matrix.
    void chooseColorSpace(const QString& name);

    // Edits of column k (0..2; others are ignored and give false). Each
    // writes the column into the matrix and remembers it as the custom
    // columns; true when this edit turned the colour space into "Custom".
    [[nodiscard]] bool moveColumn(int k, const Rgb& rgb);
    // A point of the wheel's side x side disk, at the wheel's arc height.
    [[nodiscard]] bool moveOnWheel(int k, QPointF position, double side);
    // A new arc value: the column keeps its hue and moves along the neutral axis.
    [[nodiscard]] bool moveOnArc(int k, double value);

    // The condition number of the matrix the primaries make.
    [[nodiscard]] double conditionNumber() const;
    // The matrix row by row, as it goes to the device.
    [[nodiscard]] QList<double> rowMajor() const;

private:
    void syncPrimariesFromMatrix();
    void syncSlidersFromPrimaries();

    QString m_colorSpace = kYuv;
    ColorSpaceMatrix m_matrix;
    Columns m_primaries{};
    Columns m_custom{};
    std::array<double, 3> m_sliders{};
};

} // namespace velto
