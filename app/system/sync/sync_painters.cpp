/*
 * Paints the tile face, padlock and cables with gradients, purely from the arguments given;
 * nothing is kept between calls. A cable is drawn lying down in a fixed space, 189 long and
 * centred on y = 12, as overlapping bands that each cover the seam of the one before. The group
 * painter then turns, shrinks and places that drawing once per colour. The three public painters
 * save and restore the painter, and the cable helpers rely on this, as they leave their pens
 * behind.
 */
#include "app/system/sync/sync_painters.h"

#include "app/controls/common/palette.h"

#include "app/controls/surfaces/lighting_settings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace velto::sync {
namespace {

// Replaces whatever alpha `rgb` carries with `a`, which runs from 0 to 1.
QColor alpha(QRgb rgb, qreal a)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(a));
    return c;
}

// Shifts the HSL lightness and clamps it, because fromHslF rejects values outside 0..1. For
// example 0xFF2266DD has lightness 0.5, so a delta of 0.2 gives 0.7 and -0.2 gives 0.3.
QColor withLightness(const QColor& c, qreal delta)
{
    float h, s, l, a;
    c.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h, s, std::clamp(l + float(delta), 0.0f, 1.0f), a);
}

// A band of a cable drawn as a lit cylinder around the axis y = 12.
void cylinder(QPainter& p, const QColor& base, const QColor& light, const QColor& dark, qreal r, qreal x0, qreal length)
{
    const QRectF band(x0, 12 - r, length, 2 * r);
    QLinearGradient g(band.topLeft(), band.bottomLeft());
    g.setColorAt(0, light);
    g.setColorAt(0.15, lerpColor(light, base, 0.3));
    g.setColorAt(0.4, base);
    g.setColorAt(0.75, lerpColor(base, dark, 0.5));
    g.setColorAt(1, dark);
    p.fillRect(band, g);
    // The edge lines sit half a unit inside the band, so a stroke 1 wide covers exactly its
    // outermost unit: with r = 5 the top line at y = 7.5 fills 7 to 8.
    QColor top = light;
    top.setAlphaF(0.4f);
    QColor bottom = dark;
    bottom.setAlphaF(0.5f);
    p.setPen(QPen(top, 1));
    p.drawLine(QPointF(x0, 12 - r + 0.5), QPointF(x0 + length, 12 - r + 0.5));
    p.setPen(QPen(bottom, 1));
    p.drawLine(QPointF(x0, 12 + r - 0.5), QPointF(x0 + length, 12 + r - 0.5));
}

// Draws both diagonals of each h-wide square, so the lines lean at 45 degrees. `step` must be
// positive or the loop never ends.
void crossHatch(QPainter& p, const QRectF& clip, qreal step, const QPen& a, const QPen& b)
{
    // setClipRect replaces the caller's clip by default; the restore below brings it back.
    p.save();
    p.setClipRect(clip);
    const qreal h = clip.height();
    // Starting one height to the left lets the slanted lines cover the clip's left corners too;
    // the clip cuts off what sticks out.
    for (qreal x = clip.left() - h; x < clip.right() + h; x += step) {
        p.setPen(a);
        p.drawLine(QPointF(x, clip.top()), QPointF(x + h, clip.bottom()));
        p.setPen(b);
        p.drawLine(QPointF(x + h, clip.top()), QPointF(x, clip.bottom()));
    }
    p.restore();
}

void drawCable(QPainter& p, const QColor& colour, bool highlighted)
{
    if (highlighted) {
        // The cable's silhouette, whose corners follow the radii and ends of the bands below;
        // change them together.
        const QPointF outline[] = {{0, 7},     {108, 7},   {108, 2},   {116, 2},  {116, 1},
                                   {179, 1},   {189, 6},   {189, 18},  {179, 23}, {116, 23},
                                   {116, 22},  {108, 22},  {108, 17},  {0, 17}};
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(std::begin(outline), std::end(outline))));
        path.closeSubpath();
        // Both strokes are centred on the outline, so they reach 9 and 6 units outwards. That
        // leaves a gold ring 3 units wide around a grey gap of 6, or 1 and 2 pixels at the group's
        // scale of a third. The bands drawn afterwards hide the inner halves, so the halo must
        // come first.
        p.strokePath(path, QPen(QColor::fromRgba(kGold), 18, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.strokePath(path, QPen(QColor::fromRgba(palette::kDisabledBorder), 12, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    }
    // Braided sleeve.
    cylinder(p, QColor::fromRgba(0xFFD4B896), QColor::fromRgba(0xFFEEDDC0), QColor::fromRgba(0xFFA08060), 5, 0, 65);
    {
        QPen dark(alpha(0xFFB08050, 0.6), 10);
        QPen light(alpha(0xFFF0E0C0, 0.5), 10);
        dark.setWidthF(1.5);
        light.setWidthF(1.5);
        crossHatch(p, QRectF(0, 7, 65, 10), 8, dark, light);
    }
    // Jacket in the cable's colour.
    cylinder(p, colour, withLightness(colour, 0.2), withLightness(colour, -0.2), 5, 60, 50);
    // Ferrule.
    cylinder(p, QColor::fromRgba(0xFFB0B0B0), QColor::fromRgba(palette::kPaleText), QColor::fromRgba(palette::kDisabledBorder), 10, 108, 10);
    // Connector body with its ring groove.
    cylinder(p, QColor::fromRgba(0xFFB8B8B8), QColor::fromRgba(palette::kPaleText), QColor::fromRgba(0xFF707070), 11, 116, 20);
    // A dark line with a light one right beside it reads as a cut groove; both span the body's
    // full height, 12 - 11 to 12 + 11.
    p.setPen(QPen(QColor::fromRgba(0xFF404040), 1));
    p.drawLine(QPointF(127.5, 1), QPointF(127.5, 23));
    p.setPen(QPen(QColor::fromRgba(0xFFD0D0D0), 1));
    p.drawLine(QPointF(128.5, 1), QPointF(128.5, 23));
    // Knurled sleeve.
    cylinder(p, QColor::fromRgba(0xFFA8A8A8), QColor::fromRgba(0xFFD8D8D8), QColor::fromRgba(palette::kDisabledBorder), 11, 134, 45);
    crossHatch(p, QRectF(134, 1, 45, 22), 3.5, QPen(alpha(0xFF505050, 0.5), 0.8), QPen(alpha(palette::kBodyText, 0.4), 0.8));
    // Tapered tip.
    QPainterPath tip;
    // Starts at 177, two units inside the knurled sleeve that ends at 179, so no gap shows between
    // them.
    tip.moveTo(177, 1);
    tip.lineTo(189, 6);
    tip.lineTo(189, 18);
    tip.lineTo(177, 23);
    tip.closeSubpath();
    QLinearGradient g(QPointF(0, 1), QPointF(0, 23));
    g.setColorAt(0, QColor::fromRgba(palette::kBodyText));
    g.setColorAt(0.5, QColor::fromRgba(0xFFB0B0B0));
    g.setColorAt(1, QColor::fromRgba(palette::kDisabledText));
    p.fillPath(tip, g);
}

} // namespace

// Layers the face from the bottom up: fill, bevel, gold outline, noise. The order matters, since
// the outline covers the bevel and the noise blends with all that lies under it.
void paintTileFace(QPainter& p, const QSizeF& size, bool selected, const LightingSettings& lighting)
{
    const QRectF r(QPointF(0, 0), size);
    QPainterPath shape;
    shape.addRoundedRect(r, kTileRadius, kTileRadius);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = QColor::fromRgba(selected ? 0xFF606068 : 0xFF505055);
    p.fillPath(shape, lighting.createPhongSurfaceGradient(base, 0.08).brushFor(r));

    const QPointF light = lighting.lightDir2D();
    const QPointF c = r.center();
    const QPointF half(r.width() / 2, r.height() / 2);
    // The gradient runs through the centre from the lit side to the opposite one, stretched to the
    // tile's proportions. A light direction of (0, -1) would run it from the middle of the top
    // edge to the middle of the bottom edge.
    QLinearGradient bevel(c + QPointF(light.x() * half.x(), light.y() * half.y()),
                          c - QPointF(light.x() * half.x(), light.y() * half.y()));
    bevel.setColorAt(0, alpha(0xFFFFFFFF, 0.08));
    bevel.setColorAt(0.5, Qt::transparent);
    bevel.setColorAt(1, alpha(0xFF000000, 0.12));
    p.setPen(QPen(QBrush(bevel), 1));
    p.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the stroke within the tile; the 2-px gold outline is
    // inset by 1 for the same reason.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
    if (selected) {
        p.setPen(QPen(QColor::fromRgba(kGold), 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), kTileRadius, kTileRadius);
    }
    const QImage noise = lighting.noiseImage();
    if (!lighting.isResizing() && !noise.isNull()) {
        // The clip and the overlay mode stay set until the final restore, so normal drawing has to
        // come before this block.
        p.setClipPath(shape);
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.drawTiledPixmap(r, QPixmap::fromImage(noise));
    }
    p.restore();
}

// Only the vertical measures follow `size`; widths and the shackle's arc are fixed around the
// centre. In a 52 x 68 box the shackle's legs stand at x = 12.5 and 39.5, and the body spans x 6
// to 46 and y 23.56 to 66.
void paintLock(QPainter& p, const QSizeF& size)
{
    const qreal w = size.width(), h = size.height();
    const qreal cx = w / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // The 32 units match the shackle's outer edges: 13.5 to the middle of each leg plus half of
    // the 5-wide stroke.
    QLinearGradient silver(QPointF(cx - 16, 0), QPointF(cx + 16, 0));
    const QRgb silverStops[] = {palette::kDisabledText, 0xFFB0B0B0, 0xFFD8D8D8, 0xFFB0B0B0, palette::kDisabledText};
    for (int i = 0; i < 5; ++i)
        silver.setColorAt(i * 0.25, QColor::fromRgba(silverStops[i]));
    QPainterPath shackle;
    // The legs end at 0.42 h, 5 units below the body's top edge, so the body painted later hides
    // their flat ends.
    shackle.moveTo(cx - 13.5, 0.42 * h);
    shackle.lineTo(cx - 13.5, 20);
    // Starts at the left (180 degrees) and sweeps clockwise over the top, as negative sweeps do in
    // Qt.
    shackle.arcTo(QRectF(cx - 13.5, 20 - 13.5, 27, 27), 180, -180);
    shackle.lineTo(cx + 13.5, 0.42 * h);
    p.strokePath(shackle, QPen(QBrush(silver), 5, Qt::SolidLine, Qt::FlatCap));
    QPainterPath shine;
    // Moves to the arc's start first; otherwise arcTo would draw a line to it from the origin.
    shine.arcMoveTo(QRectF(cx - 13.5, 20 - 13.5, 27, 27), 180);
    shine.arcTo(QRectF(cx - 13.5, 20 - 13.5, 27, 27), 180, -180);
    p.strokePath(shine, QPen(alpha(0xFFFFFFFF, 0.4), 1.5));

    const QRectF body(QPointF(cx - 20, 0.42 * h - 5), QPointF(cx + 20, h - 2));
    QLinearGradient brass(body.topLeft(), body.bottomRight());
    brass.setColorAt(0, QColor::fromRgba(0xFFD4A84B));
    brass.setColorAt(0.3, QColor::fromRgba(0xFFB8922F));
    brass.setColorAt(0.7, QColor::fromRgba(0xFF9A7B28));
    brass.setColorAt(1, QColor::fromRgba(0xFF7A6020));
    p.setPen(Qt::NoPen);
    p.setBrush(brass);
    p.drawRoundedRect(body, 4, 4);
    QLinearGradient bevel(body.topLeft(), body.bottomRight());
    bevel.setColorAt(0, alpha(0xFFFFFFFF, 0.3));
    bevel.setColorAt(0.5, Qt::transparent);
    bevel.setColorAt(1, alpha(0xFF000000, 0.2));
    p.setPen(QPen(QBrush(bevel), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);

    const QPointF hole(cx, body.top() + 0.45 * body.height());
    const QRectF holeBox(hole - QPointF(5, 5), QSizeF(10, 10));
    // The gradient's centre lies 1.5 up and left of the hole's own, which makes the hole look
    // sunken.
    QRadialGradient dark(holeBox.center() + QPointF(-0.3 * 5, -0.3 * 5), 5);
    dark.setColorAt(0, QColor::fromRgba(0xFF3A3A3A));
    dark.setColorAt(1, QColor::fromRgba(0xFF1A1A1A));
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    p.drawEllipse(hole, 5, 5);
    p.drawRoundedRect(QRectF(hole.x() - 5, hole.y() + 7 - 2, 10, 4), 1.5, 1.5);
    p.restore();
}

// `highlighted` holds indices into `colours`; one that is out of range matches no cable, and an
// empty `colours` draws nothing.
void paintCableGroup(QPainter& p, const QSizeF& size, const QList<QColor>& colours, const QList<int>& highlighted)
{
    const qsizetype n = colours.size();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < n; ++i) {
        p.save();
        // Centres the row of axes: three cables in a width of 89 stand at 30.5, 44.5 and 58.5,
        // five run from 16.5 to 72.5.
        p.translate(qreal(i) * 14 + (size.width() - qreal(n - 1) * 14) / 2, size.height());
        // The transforms apply to the drawing in reverse order: its axis moves to y = 0, it
        // shrinks to a third, turns to point upwards and goes to its place on the bottom edge. The
        // 189 units become 63 pixels of the 68 available, and a halo is about 13.3 wide at most,
        // just under the spacing of 14.
        p.rotate(-90);
        p.scale(1.0 / 3, 1.0 / 3);
        p.translate(0, -12);
        drawCable(p, colours[i], highlighted.contains(int(i)));
        p.restore();
    }
    p.restore();
}

} // namespace velto::sync
