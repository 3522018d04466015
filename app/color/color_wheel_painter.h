#pragma once

#include "app/color/color_wheel_coords.h"
#include "app/color/wheel_image_entry.h"

#include <QImage>
#include <QSizeF>

class QPainter;

namespace velto {

// The squared Frobenius condition number of the candidate matrix whose
// moved column is the colour at one wheel position.
class KappaPolynomial {
public:
    KappaPolynomial(const Rgb& columnA, const Rgb& columnB, int movedIndex, double z);

    // +inf where the matrix is singular.
    [[nodiscard]] double evaluateKappaSq(double x, double y) const;
    // computeRequiredAdcBias of the candidate matrix.
    [[nodiscard]] double biasAt(double x, double y) const;
    [[nodiscard]] Matrix3x3 matrixAt(double x, double y) const;

private:
    Rgb m_a;
    Rgb m_b;
    int m_movedIndex;
    double m_z;
};

// The one wheel image that every wheel painter shares. A new side, or a z
// 0.01 or more away, replaces it.
class ColorWheelImageCache : public WheelImageEntry {
public:
    static ColorWheelImageCache& instance();

    [[nodiscard]] static QImage generate(int side, double z);

private:
    ColorWheelImageCache() : WheelImageEntry(&generate) {}
};

// Draws the opponent-colour plane at height z for a colour matrix of which
// one column (movedIndex) is being placed on the wheel: the wheel, the
// danger zone and gamut boundary when asked, and the moved column's dot.
class ColorWheelPainter {
public:
    static constexpr double kDangerKappa = 15;
    static constexpr double kDangerBias = 1.9;

    ColorWheelPainter(const Rgb& selectedRgb, const Rgb& columnA, const Rgb& columnB, int movedIndex, double z,
                      bool showOverlays);

    void paint(QPainter& painter, const QSizeF& area) const;
    [[nodiscard]] bool shouldRepaint(const ColorWheelPainter& old) const;

    // Danger where the value is 1 or more: kappa / 15 or, while kappa is
    // below 30, the required bias / 1.9.
    [[nodiscard]] double dangerValue(double x, double y) const;

    const Rgb& selectedRgb() const { return m_selected; }
    double z() const { return m_z; }

private:
    void paintDangerZone(QPainter& painter, QPointF centre, double r) const;
    void paintGamutBoundary(QPainter& painter, QPointF centre, double r) const;
    void paintIndicator(QPainter& painter, QPointF centre, double r) const;

    Rgb m_selected;
    Rgb m_a;
    Rgb m_b;
    int m_movedIndex;
    double m_z;
    bool m_showOverlays;
};

} // namespace velto
