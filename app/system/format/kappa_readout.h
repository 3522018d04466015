#pragma once

#include "app/color/color_wheel_coords.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace velto {

// The condition number as the readout shows it: "  ∞ " when it is
// infinite or not a number, else clamped to 0..99.9 with one decimal and
// padded to four characters.
[[nodiscard]] QString kappaValueText(double kappa);
// Green up to 4, amber up to 15, red above (infinite and NaN included).
[[nodiscard]] QColor kappaColor(double kappa);
// How full the bar is: ln κ over ln 100, κ clamped to 1..100; NaN is full.
[[nodiscard]] double kappaBarFraction(double kappa);

// The 80 x 14 bar with notches at κ = 4 and κ = 15 rising above its top.
struct KappaBarPainter {
    static constexpr QSizeF kSize{80, 14};
    double fraction = 0;
    double kappa = 0;

    [[nodiscard]] static double notch4Position();
    [[nodiscard]] static double notch15Position();

    void paint(QPainter& painter, const QSizeF& size) const;
    [[nodiscard]] bool shouldRepaint(const KappaBarPainter& old) const;
};

// The pill shown beside the pointer while a wheel is dragged: the moved
// column's swatch, "κ=" and the value, and the bar. It floats over the
// window, ignores the pointer, and has the centre of its rounded end at
// the anchor.
class KappaReadout : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeight = 28;

    // Shown at once over `window`'s contents.
    KappaReadout(QWidget* window, double kappa, const Rgb& column, QPointF anchor);

    void setValues(double kappa, const Rgb& column, QPointF anchor);
    double kappa() const { return m_kappa; }
    const Rgb& column() const { return m_column; }
    QString text() const;
    // The pill, in the window's coordinates.
    QRectF pillRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    double pillWidth() const;

    double m_kappa;
    Rgb m_column;
    QPointF m_anchor;
};

} // namespace velto
