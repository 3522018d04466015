/*
 * Holds the drawing helpers the status tiles share: fonts, colours, the connector glyph, the large
 * label and the "Disconnected" text. They keep no state and work in the painter's current units;
 * those that paint restore the painter before they return.
 */
#include "app/system/overview/tile_painting.h"

#include "app/controls/common/palette.h"

#include "app/controls/text/mono_font.h"
#include "app/controls/surfaces/lighting_settings.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace velto::tile {

QFont monoFont()
{
    // The qualifier picks the outer namespace's function; without it the name would find this one.
    QFont f = velto::monoFont(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

QColor flashColor(qreal t)
{
    // Values of t beyond 0 to 1 hold the end colours.
    return lerpColor(QColor::fromRgba(kYellow), QColor::fromRgba(kSignalGood), std::clamp(t, 0.0, 1.0));
}

void paintHdmiGlyph(QPainter& p, const QRectF& box, const QColor& colour)
{
    const qreal w = box.width();
    const qreal h = box.height();
    // The outline's measures all follow the box. For 100 by 50, a is 9, e 6, f 1.2, o 20, r 8.4
    // and t 43.
    const qreal a = 0.18 * h, e = 0.06 * w, f = 0.2 * e, o = 0.2 * w, r = 0.6 * (o - e), t = 0.86 * h;
    QPainterPath path;
    path.moveTo(a, 0);
    path.lineTo(w - a, 0);
    path.quadTo(w, 0, w, a);
    path.lineTo(w, 0.48 * h);
    path.quadTo(w - f, 0.50 * h, w - e, 0.58 * h);
    path.quadTo(w - e - r, t, w - o, t);
    path.lineTo(o, t);
    path.quadTo(e + r, t, e, 0.58 * h);
    path.quadTo(f, 0.50 * h, 0, 0.48 * h);
    path.lineTo(0, a);
    path.quadTo(0, 0, a, 0);
    path.closeSubpath();

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // The pen is centred on the path, so half its width falls outside the box along the top and
    // sides.
    QPen pen(colour, 0.09 * h, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawLine(QPointF(0.22 * w, 0.44 * h), QPointF(0.78 * w, 0.44 * h));
    p.restore();
}

QPainterPath litLabelPath(const QString& text, const QRectF& tileBox, const QRectF& frame)
{
    QFont f;
    f.setPixelSize(72);
    f.setWeight(QFont::Bold);
    const QFontMetricsF fm(f);
    const qreal width = fm.horizontalAdvance(text);
    // The text ends 4 inside the tile's right edge, and its line begins 10 above the frame. With a
    // tile 151 wide from 0 and an advance of 40, it starts at x 107.
    const QPointF baseline(tileBox.right() - 4 - width, frame.top() - 10 + fm.ascent());
    QPainterPath path;
    path.addText(baseline, f, text);
    return path;
}

void paintLitLabel(QPainter& p, const QString& text, const QRectF& tileBox, const QRectF& frame,
                   const LightingSettings* lighting)
{
    const QPainterPath path = litLabelPath(text, tileBox, frame);
    // The gradient is fitted to the glyphs' own bounds, not to the tile.
    const QRectF bounds = path.boundingRect();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Keeps glyphs that reach past the tile from being drawn there; restore gives the caller its
    // clip back.
    p.setClipRect(tileBox);
    p.setPen(Qt::NoPen);
    if (lighting)
        p.setBrush(lighting->createPhongSurfaceGradient(QColor::fromRgba(palette::kButtonHover), 0.12).brushFor(bounds));
    else
        p.setBrush(QColor::fromRgba(0xFF424242));
    p.drawPath(path);
    p.restore();
}

void paintDisconnected(QPainter& p, const QRectF& frame)
{
    p.save();
    p.setFont(monoFont());
    p.setPen(QColor::fromRgba(kSignalBad));
    p.drawText(frame, Qt::AlignCenter, QStringLiteral("Disconnected"));
    p.restore();
}

} // namespace velto::tile
