#pragma once

// The shape canvas's geometry without widgets: where the device's shape
// values put the picture inside the drawn 16:9 frame, the inverse maps that
// drags use, and one drag step of each handle. Points are in frame pixels,
// origin at the frame's top-left, y down. Keystone, shear, lens and mesh
// offsets are pixels of a 1920 × 1080 raster spanning the shape.
#include "app/formats/osc_types.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

namespace velto {

inline constexpr double kRasterWidth = 1920;
inline constexpr double kRasterHeight = 1080;
inline constexpr int kMaxMeshSize = 9;
inline constexpr int kMeshCapacity = kMaxMeshSize * kMaxMeshSize;

using MeshPoints = std::array<QPointF, kMeshCapacity>;
using Quad = std::array<QPointF, 4>;

// Whether a quad's edges run along rows and columns, corners in order.
inline bool isUpright(const Quad& q)
{
    return q[0].y() == q[1].y() && q[2].y() == q[3].y() && q[0].x() == q[3].x() && q[1].x() == q[2].x();
}

// The shape values, each mirroring one device address.
struct ShapeParams {
    double scaleX = 1;
    double scaleY = 1;
    double posX = 0.5;
    double posY = 0.5;
    double rotation = 180;  // degrees; 180 is upright
    double cropLeft = 0;
    double cropRight = 0;
    double cropTop = 0;
    double cropBottom = 0;
    double keyH = 0;
    double keyV = 0;
    double shearX = 0;
    double shearY = 0;
    double lensX = 0;
    double lensY = 0;
    friend bool operator==(const ShapeParams&, const ShapeParams&) = default;
};

// The geometry of one moment.
struct ShapeGeo {
    QPointF center;
    double angle = 0;  // radians; positive turns clockwise on the screen
    double width = 0;  // drawn size of the uncropped shape
    double height = 0;
    Quad quad;      // top-left, top-right, bottom-right, bottom-left
    Quad crop;      // the same corners after cropping
    Quad edgeMids;  // midpoints of the cropped edges top, right, bottom, left
    QList<QPointF> mesh;  // displaced mesh points, row-major; empty below size 2
    QPointF rotHandle;
    QPointF lensCenter;
};

// `rotation` is the turn away from upright (the device's value less 180).
[[nodiscard]] ShapeGeo computeGeo(QSizeF frame, const MeshPoints& meshPoints, int meshSize, const ShapeParams& shape,
                                  double rotation);
// With the rotation taken from `shape`.
[[nodiscard]] ShapeGeo computeGeo(QSizeF frame, const MeshPoints& meshPoints, int meshSize, const ShapeParams& shape);

// The bilinear point of `q` at (u, v): (0, 0) is q[0], (1, 1) is q[2].
[[nodiscard]] QPointF bilinear(const Quad& q, double u, double v);
// `v` turned by `angle` radians (clockwise on the screen for a positive one).
[[nodiscard]] QPointF rotated(QPointF v, double angle);
// p relative to the centre, turned back by the shape's angle.
[[nodiscard]] QPointF unrot(QPointF p, const ShapeGeo& geo);
// p's place (u, v) in the unwarped shape rectangle; keystone, shear and crop
// are ignored.
[[nodiscard]] QPointF invMap(QPointF p, const ShapeGeo& geo);

// One message of a drag step: the key relative to the canvas's base path.
struct ShapeSend {
    QString key;
    OscArgs args;
    friend bool operator==(const ShapeSend&, const ShapeSend&) = default;
};

// Where a drag began, for the handles that move by the pointer's travel.
struct DragAnchor {
    QPointF pointer;
    double x = 0;
    double y = 0;
};

struct DragStep {
    QList<ShapeSend> sends;
    // The held handle can no longer be dragged (a mesh point that the mesh
    // lost); the drag is over.
    bool ended = false;
};

// Values a handle drag changes.
struct DragTarget {
    ShapeParams& shape;
    MeshPoints& meshPoints;
    int meshSize = 0;
};

// One drag step of `handle` with the pointer at `p` on a frame of `frame`:
// changes the values in `target` and gives the messages to send, in order.
// An unknown handle changes nothing.
[[nodiscard]] DragStep applyDrag(const QString& handle, QPointF p, QSizeF frame, const DragAnchor& anchor,
                                 DragTarget target);

} // namespace velto
