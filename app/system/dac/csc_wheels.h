#pragma once

#include "app/color/color_wheel_coords.h"
#include "app/controls/common/drag_area.h"
#include "app/controls/layout/placing_widget.h"
#include "app/formats/osc_types.h"

#include <QString>
#include <QWidget>

#include <array>

namespace velto {

class OscBinding;

// One wheel of the colour-space converter: the mix of one input primary
// drawn as a disk position with its neutral-axis offset on the outer arc,
// in a 96 x 96 picture scaled to the canvas.
class CscWheelCanvas : public DragArea {
    Q_OBJECT
public:
    static constexpr double kSide = 96;

    explicit CscWheelCanvas(int index, QWidget* parent = nullptr);

    void setMix(const Rgb& mix);
    const Rgb& mix() const { return m_mix; }
    int index() const { return m_index; }
    // A position in the canvas in the picture's own 96 x 96 units.
    QPointF toPicture(QPointF local) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_index;
    Rgb m_mix{};
};

// The 3 x 3 matrix of the DAC's colour-space converter as three wheels, one
// per input primary ("R/Pr", "G/Y", "B/Pb"). Wheel i shows the output mix
// (i2r, i2g, i2b); its disk moves hue and saturation, its arc the gain. The
// nine coefficients are "<path>/csc/<i>2<j>", one float32 each; a change of
// one wheel sends its three in order, and device values on any of them are
// followed. Under each wheel stands the widget given for it.
class CscWheels : public PlacingWidget {
    Q_OBJECT
public:
    enum class DragMode { disk = 1, arc = 2 };

    static constexpr int kWheels = 3;
    static constexpr double kArcRadius = 40;
    static constexpr double kDiskSquare = 80;

    explicit CscWheels(const std::array<QWidget*, kWheels>& columns = {}, QWidget* parent = nullptr);

    // "r2r" … "b2b", by wheel and output channel.
    [[nodiscard]] static QString coefficientName(int wheel, int channel);

    const std::array<Rgb, kWheels>& mixes() const { return m_mixes; }
    CscWheelCanvas* canvas(int i) const { return m_canvases[size_t(i)]; }
    DragMode dragMode() const { return m_dragMode; }
    // The path the coefficients lie below; "" sends nothing.
    QString basePath() const;

    // One step of a drag on wheel i, at a position in its 96 x 96 picture:
    // `start` on pointer down chooses disk or arc for the whole gesture.
    void dragWheel(int i, QPointF picture, bool start);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void place() override;

private:
    OscStatus onCoefficient(int wheel, int channel, const OscArgs& args);
    void setMix(int i, const Rgb& mix);
    double canvasSideFor(int width) const;
    int columnWidth(int i, double side) const;
    int labelHeight() const;

    std::array<Rgb, kWheels> m_mixes;
    std::array<CscWheelCanvas*, kWheels> m_canvases{};
    std::array<QWidget*, kWheels> m_columns{};
    std::array<std::array<OscBinding*, kWheels>, kWheels> m_bindings{};
    DragMode m_dragMode = DragMode::disk;
};

} // namespace velto
