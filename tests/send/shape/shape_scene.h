#pragma once

// A busy shape canvas for the painter's suite and its benchmark: the warp
// tool on a bent n × n mesh over an n × n warp table, a scaled and rotated
// shape, two texts and a sprite box; and a colour field with every cell.
#include "app/send/shape/shape_canvas_state.h"
#include "app/send/shape/shape_geometry.h"
#include "app/send/colorfield/shape_color_field.h"

#include <QList>
#include <QPointF>

#include <cmath>

namespace velto::test {

// `bend` is how far the mesh points stand off their places, in raster pixels.
inline ShapeCanvasState warpScene(int n, double bend)
{
    ShapeCanvasState s;
    s.send = 1;
    s.tool = QStringLiteral("warp");
    s.shape.scaleX = 0.8;
    s.shape.scaleY = 0.75;
    s.shape.rotation = 172;
    s.shape.lensX = 120;
    s.meshSize = n;
    for (int k = 0; k < kMeshCapacity; ++k)
        s.meshPoints[k] = {bend * std::sin(k * 0.7), bend * std::cos(k * 0.3)};
    s.lutSize = n;
    QList<QPointF> table;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            table << QPointF(0.1 + 0.8 * c / (n - 1) + 0.01 * std::sin(r), 0.1 + 0.8 * r / (n - 1));
    }
    s.lutPoints = table;
    s.textStrings = {QStringLiteral("Hello"), QStringLiteral("Two\nlines"), {}, {}};
    s.spriteBoxes.put(2, {1, 1200, 300});
    return s;
}

// Gains that differ from cell to cell, and three points, the second selected.
inline ColorFieldPicture fieldScene()
{
    ColorFieldPicture f;
    for (int k = 0; k < ColorFieldPicture::kCells; ++k) {
        f.gainR.push_back(1023 - 3 * k);
        f.gainG.push_back(400 + k % 600);
        f.gainB.push_back(1023 - k);
    }
    f.points = {{0.2, 0.3, 0, 0.34}, {0.6, 0.5, 47, 0.3}, {0.8, 0.7, 94, 0.2}};
    f.selected = 1;
    return f;
}

} // namespace velto::test
