#pragma once

#include "app/color/color_wheel_coords.h"
#include "app/controls/common/bounded_cache.h"
#include "app/controls/common/drag_area.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>

class QPainter;

namespace velto {

// What one wheel of the colour-matrix group draws: its column, the two
// other columns in channel order, and its arc value (-2..+2).
struct MatrixWheelPicture {
    Rgb primary{};
    Rgb otherA{};
    Rgb otherB{};
    int index = 0;
    double sliderValue = 0;
};

// The arc slot, the arc value and, inside the ring of thickness
// `ringThickness`, the colour-wheel disk with its overlays, over side x side.
void paintWheelWithArc(QPainter& painter, double side, double ringThickness, const MatrixWheelPicture& picture);
// The filled concave corner just above the top-right corner of a box of
// `boxWidth`, radius `radius`.
void paintLCornerFillet(QPainter& painter, double boxWidth, double radius, const QColor& color);
// A matrix entry as the captions show it: "+" for zero or more, two decimals.
[[nodiscard]] QString matrixEntryText(double value);

// One wheel of the group: the press, drag and end of its pointer, reported
// in the wheel's own (unscaled) units. A gesture that goes away before it
// became a drag, as when the wheel is hidden under the pointer, is reported
// as an end too.
class MatrixWheel : public DragArea {
    Q_OBJECT
public:
    struct Handlers {
        // position in the wheel's unscaled square, window position, start
        std::function<void(QPointF, QPointF, bool)> onDrag;
        std::function<void()> onEnd;
    };

    MatrixWheel(int index, Handlers handlers, QWidget* parent = nullptr);

    int index() const { return m_index; }
    void setPicture(const MatrixWheelPicture& picture, double side, double ringThickness);
    const MatrixWheelPicture& picture() const { return m_picture; }
    // The unscaled side the picture is drawn for.
    double side() const { return m_side; }
    // Lets go of the pointer as a lost pointer does.
    void cancelPointer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointF unscaled(QPointF local) const;

    int m_index;
    Handlers m_handlers;
    MatrixWheelPicture m_picture;
    double m_side = 100;
    double m_ring = 8;
};

// The three overlapping wheels of the colour-matrix card with their
// captions, laid out in units of the grid and scaled to fit the space they
// are given. It turns pointer gestures into wheel or arc edits; the mode is
// chosen where the pointer goes down and kept until the gesture ends.
class MatrixWheelGroup : public PlacingWidget {
    Q_OBJECT
public:
    enum class DragMode { none, wheel, arc };

    struct Handlers {
        // wheel k, position in the disk's 2R x 2R square, its side, window position
        std::function<void(int, QPointF, double, QPointF)> onWheel;
        // wheel k, arc value -2..+2
        std::function<void(int, double)> onArc;
        std::function<void()> onEnd;
    };

    explicit MatrixWheelGroup(Handlers handlers, QWidget* parent = nullptr);

    void setColumns(const std::array<Rgb, 3>& columns, const std::array<double, 3>& sliders);
    MatrixWheel* wheel(int k) const { return m_wheels[size_t(k)]; }
    DragMode dragMode() const { return m_mode; }

    // Unscaled sizes, from the grid unit.
    double wheelSide() const;
    double ringThickness() const;
    double diskRadius() const { return wheelSide() / 2 - ringThickness() - 2; }
    QSizeF naturalSize() const;
    double scale() const { return m_scale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void place() override;

private:
    struct Block {
        QPointF wheel;    // top-left of the wheel, unscaled
        QRectF caption;   // the caption block, unscaled
        bool above = false;
    };

    void drag(int k, QPointF position, QPointF window, bool start);
    void end();
    Block block(int k) const;
    double captionHeight() const;
    double captionWidth(int k) const;
    QPointF origin() const;
    void relayout();
    void paintCaption(QPainter& painter, int k, const Block& b) const;

    Handlers m_handlers;
    std::array<MatrixWheel*, 3> m_wheels{};
    std::array<Rgb, 3> m_columns{};
    std::array<double, 3> m_sliders{};
    DragMode m_mode = DragMode::none;
    double m_scale = 1;
    // Layout asks for the caption sizes several times a pass; only the grid
    // unit and the entries change them.
    // The caption's height under the grid unit.
    mutable BoundedCache<ExactReal, double> m_captionHeight{1};
    struct CaptionKey {
        int wheel = 0;
        ExactReal u;
        std::array<ExactReal, 3> column;
        bool operator==(const CaptionKey&) const = default;
        friend size_t qHash(const CaptionKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.wheel, k.u, k.column[0], k.column[1], k.column[2]);
        }
    };
    // One width for each wheel.
    mutable BoundedCache<CaptionKey, double> m_captionWidths{3};
};

} // namespace velto
