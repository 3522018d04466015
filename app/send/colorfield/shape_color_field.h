#pragma once

// What the shape canvas needs of the colour field, which lives apart from
// it: the picture to draw in colour-field mode and the drags of its points.
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace velto {

// What the painter needs of the colour field: its gain cells and its points.
// The colour field fills one of these; the canvas only draws it.
struct ColorFieldPicture {
    static constexpr int kColumns = 20;
    static constexpr int kRows = 11;
    static constexpr int kCells = kColumns * kRows;

    struct Point {
        double x = 0;  // 0 … 1 across the frame
        double y = 0;
        double hue = 0;  // degrees
        double falloff = 0.34;
    };

    // Gains 0 … 1023 per cell, row-major; fewer than kCells draws no cells.
    std::vector<int> gainR;
    std::vector<int> gainG;
    std::vector<int> gainB;
    QList<Point> points;
    std::optional<int> selected;
};

// The colour field as the canvas drives it in colour-field mode. Positions
// are frame pixels from the frame's top-left corner.
class ShapeColorField {
public:
    virtual ~ShapeColorField() = default;
    virtual const ColorFieldPicture& picture() const = 0;
    // A drag began at `p`; true when it now holds a point.
    virtual bool dragStart(QPointF p, QSizeF frame) = 0;
    virtual void dragUpdate(QPointF p, QSizeF frame) = 0;
    virtual void dragEnd() = 0;
};

} // namespace velto
