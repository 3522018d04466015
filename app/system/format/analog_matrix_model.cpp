/*
 * Keeps a 3x3 colour matrix, its columns and the wheels' arc values in step while a colour space
 * is chosen or a column is edited. Wheel and arc edits both end in moveColumn(), which writes the
 * column and stores the custom set. Arc values are derived from the columns on a change of space,
 * so the columns must be up to date first.
 */
#include "app/system/format/analog_matrix_model.h"

#include "app/color/color_matrix_analysis.h"

namespace velto {
namespace {

constexpr Matrix3x3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// R = Y + 1.5748 Cr, G = Y - 0.1873 Cb - 0.4681 Cr, B = Y + 1.8556 Cb.
constexpr Matrix3x3 kYuvMatrix{{{1, 0, 1.5748}, {1, -0.1873, -0.4681}, {1, 1.8556, 0}}};

bool validColumn(int k) { return k >= 0 && k < 3; }

} // namespace

AnalogMatrixModel::AnalogMatrixModel()
    : m_matrix(matrixForColorspace(kYuv))
    , m_custom{Rgb{1, 0, 0}, Rgb{0, 1, 0}, Rgb{0, 0, 1}}
{
    syncPrimariesFromMatrix();
    syncSlidersFromPrimaries();
}

Matrix3x3 AnalogMatrixModel::matrixForColorspace(const QString& name)
{
    return name == kYuv ? kYuvMatrix : kIdentity;
}

void AnalogMatrixModel::chooseColorSpace(const QString& name)
{
    m_colorSpace = name;
    // The data runs the other way here: the stored columns fill the matrix, while a named space
    // fills the columns from its matrix.
    if (name == kCustom) {
        m_primaries = m_custom;
        for (int j = 0; j < 3; ++j)
            m_matrix.setColumn(j, m_primaries[j]);
    } else {
        m_matrix = ColorSpaceMatrix(matrixForColorspace(name));
        syncPrimariesFromMatrix();
    }
    syncSlidersFromPrimaries();
}

bool AnalogMatrixModel::moveColumn(int k, const Rgb& rgb)
{
    if (!validColumn(k))
        return false;
    m_primaries[k] = rgb;
    m_matrix.setColumn(k, rgb);
    // The whole set is stored, so moving column 0 of YUV also keeps YUV's columns 1 and 2 as
    // custom.
    m_custom = m_primaries;
    if (m_colorSpace == kCustom)
        return false;
    m_colorSpace = kCustom;
    return true;
}

bool AnalogMatrixModel::moveOnWheel(int k, QPointF position, double side)
{
    if (!validColumn(k))
        return false;
    return moveColumn(k, wheelPositionToRgb(position, side, m_sliders[k]));
}

bool AnalogMatrixModel::moveOnArc(int k, double value)
{
    if (!validColumn(k))
        return false;
    // Read from the column before the edit, so x and y stay and only the height changes.
    const WheelCoords c = rgbToWheelCoords(m_primaries[k]);
    m_sliders[k] = value;
    return moveColumn(k, wheelCoordsToRgb(c.x, c.y, value));
}

double AnalogMatrixModel::conditionNumber() const
{
    Matrix3x3 m{};
    // The primaries are columns, so row i of column j is m_primaries[j][i].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = m_primaries[j][i];
    return computeConditionNumber(m);
}

QList<double> AnalogMatrixModel::rowMajor() const
{
    QList<double> out;
    out.reserve(9);
    for (const auto& row : m_matrix.matrix())
        for (double v : row)
            out.append(v);
    return out;
}

void AnalogMatrixModel::syncPrimariesFromMatrix()
{
    const Matrix3x3 m = m_matrix.matrix();
    // For the YUV matrix, column 2 becomes {1.5748, -0.4681, 0}.
    for (int j = 0; j < 3; ++j)
        m_primaries[j] = {m[0][j], m[1][j], m[2][j]};
}

void AnalogMatrixModel::syncSlidersFromPrimaries()
{
    for (int j = 0; j < 3; ++j)
        m_sliders[j] = rgbToWheelCoords(m_primaries[j]).z;
}

} // namespace velto
