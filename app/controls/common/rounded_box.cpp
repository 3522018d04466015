/*
 * Builds a rectangle outline with a separate radius per corner; roundedBox adds the start point
 * and the closing that traceRoundedBox leaves to its caller.
 */
#include "app/controls/common/rounded_box.h"

namespace velto {

QPainterPath roundedBox(const QRectF& r, double tl, double tr, double br, double bl)
{
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    traceRoundedBox(p, r, tl, tr, br, bl);
    p.closeSubpath();
    return p;
}

void traceRoundedBox(QPainterPath& p, const QRectF& r, double tl, double tr, double br, double bl)
{
    p.lineTo(r.right() - tr, r.top());
    // For a box 100 wide at the origin and tr = 10, the line ends at (90, 0) and the arc at (100,
    // 10); with 0 the line already ends in the corner.
    if (tr > 0)
        p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
}

} // namespace velto
