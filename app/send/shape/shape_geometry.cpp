/*
 * Turns the shape values and a frame size into drawable points, and pointer positions back into
 * shape values. computeGeo works in layers: the quad comes from scale, position, keystone, shear
 * and rotation, the crop is cut from the quad, and the edge midpoints and mesh are laid on the
 * crop, so each layer inherits the distortion of the one before. applyDrag rebuilds that geometry
 * on each step, maps the pointer back through it, writes the new values through the target's
 * references and returns matching messages. Nothing is kept between calls; the caller holds the
 * drag's anchor.
 */
#include "app/send/shape/shape_geometry.h"

#include "app/formats/whole_int32.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velto {
namespace {

QPointF mid(QPointF a, QPointF b)
{
    return (a + b) / 2;
}

// The number after a handle's prefix ("w12" → 12), or none.
std::optional<int> handleIndex(const QString& handle, int prefixLength)
{
    bool ok = false;
    const int index = handle.mid(prefixLength).toInt(&ok);
    // toInt also accepts a sign or leading blanks, so the digit test is what refuses "w-1" and
    // keeps the index from being negative. The size test must come before at().
    if (!ok || handle.size() <= prefixLength || !handle.at(prefixLength).isDigit())
        return std::nullopt;
    return index;
}

// A device value held to the range its control gives it; a value that is
// not finite counts as `fallback`.
double bounded(double v, double low, double high, double fallback)
{
    // The finite test has to come first, since std::clamp would let NaN through. An infinity also
    // gives the fallback, not the nearer bound.
    return std::isfinite(v) ? std::clamp(v, low, high) : fallback;
}

// The shape's values held to their controls' ranges, so that no point is
// derived from an absurd one however the values got here.
ShapeParams boundedShape(const ShapeParams& s)
{
    ShapeParams b;
    b.scaleX = bounded(s.scaleX, 0.05, 4.0, 1);
    b.scaleY = bounded(s.scaleY, 0.05, 4.0, 1);
    b.posX = bounded(s.posX, 0, 1, 0.5);
    b.posY = bounded(s.posY, 0, 1, 0.5);
    b.rotation = bounded(s.rotation, 0, 360, 180);
    b.cropLeft = bounded(s.cropLeft, 0, 0.95, 0);
    b.cropRight = bounded(s.cropRight, 0, 0.95, 0);
    b.cropTop = bounded(s.cropTop, 0, 0.95, 0);
    b.cropBottom = bounded(s.cropBottom, 0, 0.95, 0);
    // Wider than the knobs' ranges: the canvas may be handed any state, and
    // these only keep the geometry finite and in reach.
    b.keyH = bounded(s.keyH, -1920, 1920, 0);
    b.keyV = bounded(s.keyV, -1080, 1080, 0);
    b.shearX = bounded(s.shearX, -1920, 1920, 0);
    b.shearY = bounded(s.shearY, -1080, 1080, 0);
    b.lensX = bounded(s.lensX, -960, 960, 0);
    b.lensY = bounded(s.lensY, -540, 540, 0);
    return b;
}

ShapeSend real(const char* key, double value)
{
    return {QString::fromLatin1(key), {value}};
}

} // namespace

QPointF rotated(QPointF v, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

QPointF bilinear(const Quad& q, double u, double v)
{
    const QPointF t = q[0] + (q[1] - q[0]) * u;
    const QPointF b = q[3] + (q[2] - q[3]) * u;
    return t + (b - t) * v;
}

ShapeGeo computeGeo(QSizeF frame, const MeshPoints& meshPoints, int meshSize, const ShapeParams& shape)
{
    return computeGeo(frame, meshPoints, meshSize, shape, shape.rotation - 180);
}

ShapeGeo computeGeo(QSizeF frame, const MeshPoints& meshPoints, int meshSize, const ShapeParams& shape,
                    double rotation)
{
    const ShapeParams s = boundedShape(shape);
    const double W = frame.width();
    const double H = frame.height();
    const double sx = s.scaleX;
    const double sy = s.scaleY;
    // A turn of any size is a turn of less than one revolution.
    rotation = std::isfinite(rotation) ? std::fmod(rotation, 360.0) : 0;

    ShapeGeo g;
    // The factor (scale + 1) makes positions 0 and 1 put the shape just outside the frame at any
    // scale. With W = 960, scale 1 and posX 0 the centre is at 480 - 960 = -480, so the right edge
    // lies at x = 0.
    g.center = {W / 2 + (s.posX - 0.5) * W * (sx + 1), H / 2 + (s.posY - 0.5) * H * (sy + 1)};
    // The sign flips because the device's rotation grows anticlockwise on the screen, while a
    // positive angle here turns clockwise.
    g.angle = -rotation * std::numbers::pi / 180;
    g.width = W * sx;
    g.height = H * sy;
    const double kh = s.keyH / kRasterWidth * g.width;
    const double kv = s.keyV / kRasterHeight * g.height;
    const double gx = s.shearX / kRasterWidth * g.width;
    const double gy = s.shearY / kRasterHeight * g.height;
    const double hw = g.width / 2;
    const double hh = g.height / 2;
    // Positive keyH draws both top corners inwards and positive keyV shortens the left side from
    // both ends. ShearX moves the top edge left and the bottom edge right; shearY moves the left
    // side up and the right side down.
    const Quad local{QPointF(-hw + kh - gx, -hh + kv - gy), QPointF(hw - kh - gx, -hh + gy),
                     QPointF(hw + gx, hh + gy), QPointF(-hw + gx, hh - kv - gy)};
    for (int i = 0; i < 4; ++i)
        g.quad[i] = g.center + rotated(local[i], g.angle);

    // The crop fractions run along the distorted quad, not the plain rectangle, so cropped edges
    // follow keystone and shear.
    g.crop = {bilinear(g.quad, s.cropLeft, s.cropTop), bilinear(g.quad, 1 - s.cropRight, s.cropTop),
              bilinear(g.quad, 1 - s.cropRight, 1 - s.cropBottom), bilinear(g.quad, s.cropLeft, 1 - s.cropBottom)};
    for (int i = 0; i < 4; ++i)
        g.edgeMids[i] = mid(g.crop[i], g.crop[(i + 1) % 4]);

    const QPointF top = mid(g.quad[0], g.quad[1]);
    const QPointF out = top - g.center;
    const double length = std::hypot(out.x(), out.y());
    // With an empty frame the top midpoint falls on the centre and there is no direction to
    // normalise, so the handle goes straight up.
    const QPointF direction = length > 0 ? out / length : QPointF(0, -1);
    g.rotHandle = top + 26 * direction;

    g.lensCenter = g.center + rotated({s.lensX / kRasterWidth * g.width, s.lensY / kRasterHeight * g.height}, g.angle);

    // The cap keeps i * n + j inside the fixed array. Points are packed by the current n, not by
    // the capacity: with n = 3, index 5 is row 1, column 2. A size below 2 would also divide by
    // zero in n - 1.
    const int n = std::min(meshSize, kMaxMeshSize);
    if (n >= 2) {
        g.mesh.reserve(n * n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const QPointF offset(bounded(meshPoints[i * n + j].x(), -kRasterWidth, kRasterWidth, 0),
                                     bounded(meshPoints[i * n + j].y(), -kRasterHeight, kRasterHeight, 0));
                // The offset is added to the point's even place on the crop and is turned with the
                // shape, but it scales with the uncropped width and height.
                const QPointF base = bilinear(g.crop, double(j) / (n - 1), double(i) / (n - 1));
                g.mesh.append(base + rotated({offset.x() / kRasterWidth * g.width,
                                              offset.y() / kRasterHeight * g.height},
                                             g.angle));
            }
        }
    }
    return g;
}

QPointF unrot(QPointF p, const ShapeGeo& geo)
{
    const QPointF d = p - geo.center;
    const double c = std::cos(geo.angle);
    const double s = std::sin(geo.angle);
    // This is the transposed matrix of rotated(), which undoes a turn by the same angle.
    return {d.x() * c + d.y() * s, -d.x() * s + d.y() * c};
}

QPointF invMap(QPointF p, const ShapeGeo& geo)
{
    // Needs a geometry with a non-zero width and height; applyDrag ensures this by leaving early
    // on an empty frame, and computeGeo holds the scales to at least 0.05.
    const QPointF local = unrot(p, geo);
    return {local.x() / geo.width + 0.5, local.y() / geo.height + 0.5};
}

DragStep applyDrag(const QString& handle, QPointF p, QSizeF frame, const DragAnchor& anchor, DragTarget t)
{
    DragStep step;
    ShapeParams& s = t.shape;
    const double W = frame.width();
    const double H = frame.height();
    // Before the first paint there is no frame to map the pointer onto.
    if (!(W > 0 && H > 0) || !std::isfinite(p.x()) || !std::isfinite(p.y()))
        return step;
    const ShapeGeo geo = computeGeo(frame, t.meshPoints, t.meshSize, s);

    if (handle == QLatin1String("rot")) {
        // The handle follows the pointer's direction from the centre, which rotation does not
        // move. Straight above gives theta = -90 and so 180, upright; directly to the right gives
        // theta = 0 and so 90.
        const double theta = std::atan2(p.y() - geo.center.y(), p.x() - geo.center.x()) * 180 / std::numbers::pi;
        double rotation = std::fmod(90 - theta, 360.0);
        if (rotation < 0)
            rotation += 360;
        // Adding 360 to a tiny negative number can round to exactly 360, which must wrap to 0.
        if (rotation >= 360)
            rotation -= 360;
        s.rotation = rotation;
        step.sends << real("shape/rotation", s.rotation);
    } else if (handle == QLatin1String("body")) {
        const double sx = std::clamp(s.scaleX, 0.05, 4.0);
        const double sy = std::clamp(s.scaleY, 0.05, 4.0);
        // Dividing by W * (sx + 1), the centre's travel per unit of position, keeps the shape
        // under the pointer: at W = 960 and scale 1, 96 pixels are 0.05. Travel counts from the
        // drag's start, so clamped steps leave no lasting offset.
        s.posX = std::clamp(anchor.x + (p.x() - anchor.pointer.x()) / (W * (sx + 1)), 0.0, 1.0);
        s.posY = std::clamp(anchor.y + (p.y() - anchor.pointer.y()) / (H * (sy + 1)), 0.0, 1.0);
        step.sends << real("shape/pos/x", s.posX) << real("shape/pos/y", s.posY);
    } else if (handle.startsWith(QLatin1Char('e'))) {
        const std::optional<int> edge = handleIndex(handle, 1);
        if (!edge || *edge > 3)
            return step;
        // Each edge reads only its own axis, and the right and bottom crops count inwards from 1:
        // a pointer at u = 0.8 gives a right crop of 0.2.
        const QPointF uv = invMap(p, geo);
        switch (*edge) {
        case 0:
            s.cropTop = std::clamp(uv.y(), 0.0, 0.95);
            step.sends << real("shape/crop/top", s.cropTop);
            break;
        case 1:
            s.cropRight = std::clamp(1 - uv.x(), 0.0, 0.95);
            step.sends << real("shape/crop/right", s.cropRight);
            break;
        case 2:
            s.cropBottom = std::clamp(1 - uv.y(), 0.0, 0.95);
            step.sends << real("shape/crop/bottom", s.cropBottom);
            break;
        default:
            s.cropLeft = std::clamp(uv.x(), 0.0, 0.95);
            step.sends << real("shape/crop/left", s.cropLeft);
            break;
        }
    } else if (handle == QLatin1String("lens")) {
        const QPointF local = unrot(p, geo);
        s.lensX = std::clamp(local.x() / geo.width * kRasterWidth, -960.0, 960.0);
        s.lensY = std::clamp(local.y() / geo.height * kRasterHeight, -540.0, 540.0);
        // Both are clamped to the raster, so they always fit.
        step.sends << ShapeSend{QStringLiteral("shape/warp/lens_x"), {roundedInt32(s.lensX).value_or(0)}}
                   << ShapeSend{QStringLiteral("shape/warp/lens_y"), {roundedInt32(s.lensY).value_or(0)}};
    } else if (handle.startsWith(QLatin1Char('s'))) {
        const std::optional<int> corner = handleIndex(handle, 1);
        if (!corner || *corner > 3)
            return step;
        const QPointF local = unrot(p, geo);
        // The centre stays put, so the pointer's distance from it is half the new size: 240 pixels
        // on a frame 960 wide give 0.5. The absolute value makes all four corners act alike and
        // stops a drag across the centre from mirroring the shape.
        s.scaleX = std::clamp(2 * std::abs(local.x()) / W, 0.05, 4.0);
        s.scaleY = std::clamp(2 * std::abs(local.y()) / H, 0.05, 4.0);
        step.sends << real("shape/scale/x", s.scaleX) << real("shape/scale/y", s.scaleY);
    } else if (handle.startsWith(QLatin1Char('w'))) {
        const std::optional<int> k = handleIndex(handle, 1);
        const int n = t.meshSize;
        // The mesh size can shrink while a point is held. This test ends the drag before the index
        // leaves the mesh and before n - 1 can be zero.
        if (!k || n < 2 || n > kMaxMeshSize || *k >= n * n) {
            step.ended = true;
            return step;
        }
        const int column = *k % n;
        const int row = *k / n;
        // The offset is measured from the point's undisplaced place on the crop, so the point
        // lands on the pointer and no anchor is needed.
        const QPointF d = p - bilinear(geo.crop, double(column) / (n - 1), double(row) / (n - 1));
        const QPointF local = rotated(d, -geo.angle);
        const double ex = local.x() / geo.width * kRasterWidth;
        const double ey = local.y() / geo.height * kRasterHeight;
        const std::optional<qint32> x = roundedInt32(ex);
        const std::optional<qint32> y = roundedInt32(ey);
        // If either offset has no whole-number form, neither the stored point nor the device
        // changes, and the drag goes on.
        if (!x || !y)
            return step;
        // The state keeps the fraction while the message carries whole numbers.
        t.meshPoints[*k] = {ex, ey};
        step.sends << ShapeSend{QStringLiteral("shape/warp/mesh/point"), {column, row, *x, *y}};
    }
    return step;
}

} // namespace velto
