#pragma once

#include "app/controls/common/palette.h"
#include "app/controls/layout/placing_widget.h"

namespace velto {

class MatrixWheelGroup;

// The body of the analog format card: on the left the Resolution dropdown,
// the Framerate and Scan / Format row and the Colorspace dropdown on its
// grey tab; on the right the grey wheel panel, which the tab joins as one
// L-shaped surface. Sizes are multiples of the grid unit; the row is as
// tall as its taller side.
class AnalogFormatBody : public PlacingWidget {
    Q_OBJECT
public:
    // The L-shaped panel behind the dropdowns and the wheels.
    static constexpr QRgb kPanel = palette::kIdleOutline;

    AnalogFormatBody(QWidget* resolution, QWidget* framerate, QWidget* scan, QWidget* colorspace,
                     MatrixWheelGroup* wheels, QWidget* parent = nullptr);

    // Widths of the dropdowns, in grid units.
    static constexpr double kWideUnits = 18.5;
    static constexpr double kFramerateUnits = 6.5;
    static constexpr double kScanUnits = 11;

    QRectF tabRect() const;
    QRectF panelRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void place() override;

private:
    struct Geometry {
        QRectF resolution, framerate, scan, colorspace, tab, panel, wheels;
        double height = 0;
    };
    Geometry arrange(double width) const;

    QWidget* m_resolution;
    QWidget* m_framerate;
    QWidget* m_scan;
    QWidget* m_colorspace;
    MatrixWheelGroup* m_wheels;
};

} // namespace velto
