/*
 * Paints the pieces of a wheel control: the groove, the value arcs, the wheel image, its marker
 * and the crosshair. Arcs are built by arc() as bare paths and then stroked with pens whose
 * brushes mostly come from radial(). The two value arcs share paintValueSpan and paintCap and
 * differ in where their span begins. The public functions save and restore the painter, so the
 * caller's pen, brush and clip survive; the helpers rely on them for that and for antialiasing.
 */
#include "app/color/wheel_arc_painting.h"

#include "app/controls/common/palette.h"
#include "app/controls/surfaces/shadow_renderer.h"
#include "app/controls/common/paint_helpers.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace velto {
namespace {

using namespace wheel_arc;

constexpr QRgb kAccent = palette::kAccent;

struct Stop {
    double at;
    QColor color;
};

QColor towardsBlack(QRgb rgb, double amount)
{
    const QColor c = QColor::fromRgba(rgb);
    // 0 keeps the channel and 1 makes it black; an amount of 0.2 takes 200 to 160. Alpha is left
    // alone.
    auto mix = [amount](int v) { return int(std::lround(v * (1 - amount))); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()), c.alpha());
}

// A radial gradient over the square of side 2 * outerRadius around the
// centre: its middle moved by (fx, fy) half sides, its radius fr sides.
QBrush radial(QPointF centre, double outerRadius, double fx, double fy, double fr, std::initializer_list<Stop> stops)
{
    // With outerRadius 50, fy = -0.4 and fr = 0.8, the middle lies 20 above the centre and the
    // radius is 80.
    QRadialGradient g(centre + QPointF(fx * outerRadius, fy * outerRadius), fr * 2 * outerRadius);
    for (const Stop& s : stops)
        g.setColorAt(s.at, s.color);
    return QBrush(g);
}

// A circular arc from `start` sweeping clockwise on screen; QPainterPath
// counts degrees the other way round.
QPainterPath arc(QPointF centre, double radius, double start, double sweep)
{
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Without this move, arcTo() would first draw a line from the path's origin. kStart is 135
    // degrees, passed as -135, which is the lower left; the sweep is negated too, so it runs
    // clockwise.
    path.arcMoveTo(box, -qRadiansToDegrees(start));
    path.arcTo(box, -qRadiansToDegrees(start), -qRadiansToDegrees(sweep));
    return path;
}

QPen strokePen(const QBrush& brush, double width, Qt::PenCapStyle cap)
{
    return QPen(brush, width, Qt::SolidLine, cap, Qt::RoundJoin);
}

QBrush valueFill(QPointF centre, double outerRadius)
{
    // Placed by the control's centre and size, not by the span, so a cap and the arc it meets get
    // the same colour at the same point.
    return radial(centre, outerRadius, 0, -0.4, 0.8,
                  {{0, QColor::fromRgba(kAccent)}, {0.5, towardsBlack(kAccent, 0.1)}, {1, towardsBlack(kAccent, 0.2)}});
}

// Glow, fill and highlight over one span of the arc.
void paintValueSpan(QPainter& painter, QPointF centre, double arcRadius, double outerRadius, double start,
                    double sweep)
{
    const QPainterPath path = arc(centre, arcRadius, start, sweep);
    // The glow goes down first and its pen is wider, 10.5 against 7, so it shows on both sides of
    // the fill. Flat ends stop exactly at the span, where round ones would add 3.5 at each end.
    ShadowRenderer::drawBlurredPath(painter, path, strokePen(Qt::black, 10.5, Qt::FlatCap), withAlpha(kAccent, 0.26),
                                    3.42);
    painter.strokePath(path, strokePen(valueFill(centre, outerRadius), 7, Qt::FlatCap));
    // The light is centred 0.6 outerRadius above the middle and fades out at 0.7 outerRadius from
    // there, so it falls on the upper part of the arc.
    const QBrush highlight = radial(centre, outerRadius, 0, -0.6, 0.5,
                                    {{0, withAlpha(0xFFFFFFFF, 0.35)}, {0.3, withAlpha(0xFFFFFFFF, 0.1)},
                                     {0.7, withAlpha(0x00FFFFFF, 0)}});
    painter.strokePath(path, strokePen(highlight, 7, Qt::FlatCap));
}

// A short round-ended stroke that rounds off a value arc against the end of
// the slot.
void paintCap(QPainter& painter, QPointF centre, double arcRadius, double outerRadius, double start)
{
    // At a radius of 40 the stroke is only about 0.3 long, so what shows is nearly a dot 7 wide
    // made by the pen's round ends.
    painter.strokePath(arc(centre, arcRadius, start, 0.008), strokePen(valueFill(centre, outerRadius), 7, Qt::RoundCap));
}

// A value on the arc's scale, 0 at the start and 1 at the end; one that is
// not finite shows at `fallback`.
double onScale(double value, double fallback)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : fallback;
}

bool nearSlotEnd(double angle)
{
    // 0.02 radians is about 0.4 % of the sweep, so values below roughly 0.004 or above 0.996 count
    // as being at an end.
    return std::fabs(angle - kStart) <= 0.02 || std::fabs(angle - kEnd) <= 0.02;
}

} // namespace

void paintArcSlot(QPainter& painter, QPointF centre, double outerRadius, double slotRadius, double innerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath slot = arc(centre, slotRadius, kStart, kSweep);
    // A dark copy towards the upper left and a light one towards the lower right make the groove
    // look sunken. They come first so that the strokes below cover their middle.
    ShadowRenderer::drawBlurredPath(painter, slot.translated(-0.5, -0.5), strokePen(Qt::black, 10, Qt::RoundCap),
                                    withAlpha(0xFF000000, 0.55), 0.7);
    ShadowRenderer::drawBlurredPath(painter, slot.translated(0.5, 0.5), strokePen(Qt::black, 10, Qt::RoundCap),
                                    withAlpha(palette::kRimLight, 0.6), 0.7);
    painter.strokePath(slot, strokePen(radial(centre, outerRadius, 0, -0.4, 0.7,
                                              {{0, QColor::fromRgba(0xFF686868)},
                                               {0.5, QColor::fromRgba(0xFF484848)},
                                               {1, QColor::fromRgba(0xFF383838)}}),
                                       10, Qt::RoundCap));
    // Two wide and one inside outerRadius, the line just reaches the outer edge. Its gradient is
    // centred below the middle, so the line is dark at the bottom and fades out towards the top.
    painter.strokePath(arc(centre, outerRadius - 1, kStart, kSweep),
                       strokePen(radial(centre, outerRadius, 0, 0.5, 0.6,
                                        {{0, QColor::fromRgba(0xFF0C0C0C)},
                                         {0.3, QColor::fromRgba(0xFF040404)},
                                         {0.8, QColor::fromRgba(0x00000000)}}),
                                 2, Qt::RoundCap));
    // The inner edge is the reverse: a lighter line, centred above the middle, that fades out
    // downwards.
    painter.strokePath(arc(centre, innerRadius + 1, kStart, kSweep),
                       strokePen(radial(centre, outerRadius, 0, -0.4, 0.6,
                                        {{0, QColor::fromRgba(0xFF353535)},
                                         {0.2, QColor::fromRgba(0xFF252525)},
                                         {0.5, QColor::fromRgba(0x00000000)}}),
                                 1.5, Qt::RoundCap));
    // The floor is 8 wide over the stroke of 10, leaving 1 of that visible along each side. It
    // must come after the edge lines.
    painter.strokePath(slot, strokePen(radial(centre, outerRadius, 0, -0.4, 0.7,
                                              {{0, QColor::fromRgba(0xFF1C1C1C)},
                                               {0.5, QColor::fromRgba(0xFF161616)},
                                               {1, QColor::fromRgba(0xFF101010)}}),
                                       8, Qt::RoundCap));
    painter.restore();
}

void paintBipolarArc(QPainter& painter, QPointF centre, double arcRadius, double outerRadius, double value)
{
    // 0.5 gives 135 + 135 = 270 degrees, which is kTop; 0.75 gives 337.5, an arc of 67.5 degrees
    // to the right of the top. A value that is not finite is drawn as the centre.
    const double v = kStart + onScale(value, 0.5) * kSweep;
    const double lo = std::min(v, kTop), hi = std::max(v, kTop);
    double start = lo, sweep = hi - lo;
    // A value at the centre still shows a short mark.
    if (sweep < 0.1) {
        // The mark is centred on the value, not on the top, so it still moves a little. This
        // covers values from about 0.479 to 0.521.
        start = v - 0.05;
        sweep = 0.1;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintValueSpan(painter, centre, arcRadius, outerRadius, start, sweep);
    // The top is far from both ends of the slot, so `lo` is near one only for a value close to 0,
    // and `hi` only for one close to 1.
    if (nearSlotEnd(lo))
        paintCap(painter, centre, arcRadius, outerRadius, start);
    // The cap starts 0.008 early, its own length, so that it ends where the arc ends.
    if (nearSlotEnd(hi))
        paintCap(painter, centre, arcRadius, outerRadius, start + sweep - 0.008);
    painter.restore();
}

void paintUnipolarArc(QPainter& painter, QPointF centre, double arcRadius, double outerRadius, double value)
{
    value = onScale(value, 0);
    // At least 0.1 radians are drawn, so 0 still shows a mark; values up to about 0.021 look the
    // same.
    const double sweep = std::max(value * kSweep, 0.1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintValueSpan(painter, centre, arcRadius, outerRadius, kStart, sweep);
    // The arc begins at the slot's rounded end, so this end gets a cap whatever the value. The
    // moving end stays flat until it reaches the far end of the slot.
    paintCap(painter, centre, arcRadius, outerRadius, kStart);
    if (value >= 0.999)
        paintCap(painter, centre, arcRadius, outerRadius, kStart + sweep - 0.008);
    painter.restore();
}

void paintWheelImage(QPainter& painter, QPointF centre, const QImage& image, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath disk;
    disk.addEllipse(centre, radius, radius);
    // Intersecting keeps a clip the caller has set. The image fills the square around the disk, so
    // its corners are cut off and one that is not square is stretched.
    painter.setClipPath(disk, Qt::IntersectClip);
    painter.drawImage(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), image);
    painter.restore();
}

void paintWheelIndicator(QPainter& painter, QPointF centre, QPointF position, double radius)
{
    // The marker stands where the value says, past the rim too. Four radii
    // out it has left the control's square whatever its size, so a value
    // further out is drawn there, out of sight, rather than at coordinates
    // the painter cannot hold.
    constexpr double kFarthest = 4;
    // Each coordinate is checked by itself: (NaN, 0.5) is shown at (0, 0.5).
    const double x = std::isfinite(position.x()) ? position.x() : 0;
    const double y = std::isfinite(position.y()) ? position.y() : 0;
    const double length = std::hypot(x, y);
    // Scaling both coordinates keeps the direction: (6, 8) has length 10 and becomes (2.4, 3.2),
    // of length 4. (1.2, 0) is past the rim but stays as it is.
    const QPointF shown = length > kFarthest ? QPointF(x, y) * (kFarthest / length) : QPointF(x, y);
    const QPointF at = centre + shown * radius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.5));
    // The ring covers 5.75 to 7.25 from its middle and the faint disk ends at 5, which leaves a
    // thin gap between them. These sizes are fixed and do not grow with `radius`.
    painter.drawEllipse(at, 6.5, 6.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(0xFFFFFFFF, 0.3));
    painter.drawEllipse(at, 5.0, 5.0);
    painter.restore();
}

void paintCrosshair(QPainter& painter, QPointF centre, double radius)
{
    // Reaches this far to each side, so a line is 0.6 of the radius long.
    const double reach = 0.3 * radius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(0xFFFFFFFF, 0.3), 0.5));
    painter.drawLine(centre - QPointF(reach, 0), centre + QPointF(reach, 0));
    painter.drawLine(centre - QPointF(0, reach), centre + QPointF(0, reach));
    painter.restore();
}

} // namespace velto
