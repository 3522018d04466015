#include "app/controls/inputs/neumorphic_slider_painter.h"

#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/shadow_renderer.h"
#include "app/controls/common/palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace velto {
namespace {

QColor white(qreal alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QColor black(qreal alpha)
{
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}

// A gradient from `from` to `to` with the colours evenly spaced.
QLinearGradient evenGradient(QPointF from, QPointF to, std::initializer_list<QColor> colors)
{
    QLinearGradient g(from, to);
    const qsizetype n = qsizetype(colors.size());
    qsizetype i = 0;
    for (const QColor& c : colors)
        g.setColorAt(n > 1 ? qreal(i++) / qreal(n - 1) : 0.0, c);
    return g;
}

QPainterPath roundedRect(const QRectF& r, qreal radius)
{
    QPainterPath path;
    const qreal rr = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    path.addRoundedRect(r, rr, rr);
    return path;
}

// Slot, graduations and fill are drawn in (along, across) coordinates: the
// slot runs along x from 0 to L and its centre line is at y = c. A vertical
// slider draws them through a transpose, which maps along onto y from the
// top and keeps every gradient running across the slot.
struct SlotFrame {
    double length;
    double centre;  // the slot's centre line, across
    double half;    // h = T / 2
};

void drawSlot(QPainter& p, const SlotFrame& f)
{
    const double L = f.length, c = f.centre, h = f.half;
    const QRectF outer(QPointF(0, c - h - 1), QPointF(L, c + h + 1));
    p.setPen(Qt::NoPen);
    p.setBrush(evenGradient(outer.topLeft(), outer.bottomLeft(),
                            {QColor(0x58, 0x58, 0x58), QColor(0x48, 0x48, 0x48), QColor(0x38, 0x38, 0x38)}));
    p.drawPath(roundedRect(outer, h + 1));

    const QRectF inner(QPointF(1, c - h), QPointF(L - 1, c + h));
    p.setBrush(evenGradient(inner.topLeft(), inner.bottomLeft(),
                            {QColor(0x1C, 0x1C, 0x1C), QColor(0x14, 0x14, 0x14), QColor(0x10, 0x10, 0x10)}));
    p.drawPath(roundedRect(inner, h));

    const QRectF shade = inner.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(evenGradient(inner.topLeft(), inner.bottomLeft(), {black(0.15), Qt::transparent, white(0.05)})),
                  1.5));
    p.drawPath(roundedRect(shade, h - 0.5));
}

// Along the slot, from `from` to `to`.
struct AlongSpan {
    double from;
    double to;
};

// The marks whose pixels can reach `within`, every one without it.
void drawGraduations(QPainter& p, const SlotFrame& f, int divisions, std::optional<AlongSpan> within = {})
{
    if (divisions <= 0)
        return;
    for (int i = 0; i <= divisions; ++i) {
        const double q = double(i) / divisions * f.length;
        const bool middle = 2 * i == divisions;
        const double width = middle ? 1.5 : 1.0;
        // Half the pen and a pixel of antialiasing either side.
        if (within && (q + width / 2 + 1 < within->from || q - width / 2 - 1 > within->to))
            continue;
        QPen pen(middle ? QColor(0x66, 0x66, 0x69) : QColor(0x4A, 0x4A, 0x4D), width);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(q, f.centre - f.half / 2), QPointF(q, f.centre + f.half / 2));
    }
}

void drawValueFill(QPainter& p, const SlotFrame& f, double from, double to, bool dragging)
{
    if (to - from < 1)
        return;
    const double L = f.length;
    const double a = std::clamp(from, 2.0, std::max(2.0, L - 2));
    const double b = std::clamp(to, 2.0, std::max(2.0, L - 2));
    const double inset = f.half - 2;
    if (b <= a || inset <= 0)
        return;
    const QRectF r(QPointF(a, f.centre - inset), QPointF(b, f.centre + inset));
    const QPainterPath path = roundedRect(r, inset);
    const QColor c = sliderFillColor(dragging);
    p.setPen(Qt::NoPen);
    p.setBrush(evenGradient(r.topLeft(), r.bottomLeft(), {towardsBlack(c, 0.15), c, towardsBlack(c, 0.15)}));
    p.drawPath(path);
    p.setBrush(evenGradient(r.topLeft(), r.bottomLeft(), {white(0.25), white(0.05), Qt::transparent}));
    p.drawPath(path);
}

void drawGrip(QPainter& p, QPointF from, QPointF to, qreal width, qreal hairlineAlpha)
{
    QPen pen(QColor(0x2A, 0x2A, 0x2D), width);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(from, to);
    QPen hair(white(hairlineAlpha), 1.0);
    hair.setCapStyle(Qt::RoundCap);
    p.setPen(hair);
    p.drawLine(from - QPointF(0, 1), to - QPointF(0, 1));
}

// The horizontal slider's thumb: a bar standing across the slot.
void drawTBarThumb(QPainter& p, QPointF centre, double thumb, double half)
{
    const double w = 0.64 * thumb, hgt = 2 * (half + 18);
    const QRectF bar(centre.x() - w / 2, centre.y() - hgt / 2, w, hgt);
    const qreal radius = 0.32 * thumb;
    const QPainterPath path = roundedRect(bar, radius);

    ShadowRenderer::instance().drawCachedBlurredPath(p, path.translated(0, 2), black(0.45), 4);

    QLinearGradient body(bar.topLeft(), bar.topRight());
    const QColor dark(0x48, 0x48, 0x4B), mid(0x5E, 0x5E, 0x62), light(0x7E, 0x7E, 0x82);
    body.setColorAt(0, dark);
    body.setColorAt(0.12, mid);
    body.setColorAt(0.32, light);
    body.setColorAt(0.48, QColor(0x91, 0x91, 0x96));
    body.setColorAt(0.64, light);
    body.setColorAt(0.85, mid);
    body.setColorAt(1, dark);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(path);

    p.save();
    p.setClipPath(path, Qt::IntersectClip);
    QLinearGradient gloss(bar.topLeft(), bar.bottomLeft());
    gloss.setColorAt(0, white(0.2));
    gloss.setColorAt(0.2, white(0.03));
    gloss.setColorAt(0.45, Qt::transparent);
    p.fillRect(bar, gloss);
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(evenGradient(bar.topLeft(), bar.bottomLeft(), {white(0.12), white(0.03), black(0.08)})), 0.75));
    p.drawPath(roundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));

    const double grip = 0.176 * thumb;
    drawGrip(p, centre - QPointF(grip, 0), centre + QPointF(grip, 0), 1.5, 0.06);
}

// The vertical slider's thumb: a capsule over the slot.
void drawCapsuleThumb(QPainter& p, QPointF centre, double thumb, double half)
{
    const double g = half + 5;
    const QRectF cap(centre.x() - g, centre.y() - thumb / 2, 2 * g, thumb);
    const qreal radius = std::min(thumb / 2, g);
    const QPainterPath path = roundedRect(cap, radius);

    ShadowRenderer::instance().drawCachedBlurredPath(p, path.translated(0, 2), black(0.4), 3);

    p.setPen(Qt::NoPen);
    p.setBrush(evenGradient(cap.topLeft(), cap.topRight(),
                            {QColor(0x55, 0x55, 0x58), QColor(0x4A, 0x4A, 0x4D), QColor(0x3E, 0x3E, 0x41)}));
    p.drawPath(path);

    const QPainterPath rim = roundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(evenGradient(cap.topLeft(), cap.topRight(), {white(0.18), white(0.06), Qt::transparent})), 1));
    p.drawPath(rim);
    p.setPen(QPen(QBrush(evenGradient(cap.topLeft(), cap.topRight(), {Qt::transparent, black(0.06), black(0.12)})), 1));
    p.drawPath(rim);

    drawGrip(p, centre - QPointF(0.6 * g, 0), centre + QPointF(0.6 * g, 0), 1.0, 0.08);
}

} // namespace

QColor sliderFillColor(bool dragging)
{
    return dragging ? QColor::fromRgba(palette::kAccent) : QColor::fromRgba(palette::kPaleText);
}

namespace {

struct SliderGeometry {
    bool vertical;
    double centreAcross;
    double half;
    double p; // the thumb's centre, measured from the left or from the top
};

SliderGeometry sliderGeometry(const QSizeF& size, const SliderPaintState& s)
{
    const bool vertical = s.axis == SliderAxis::vertical;
    const double along = s.normalized * (s.length - s.thumbLength) + s.thumbLength / 2;
    return {vertical, (vertical ? size.width() : size.height()) / 2, s.trackThickness / 2,
            vertical ? s.length - along : along};
}

// Slot and fill are drawn through a transpose on a vertical slider.
void enterSlotFrame(QPainter& painter, bool vertical)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (vertical)
        painter.setTransform(QTransform(0, 1, 1, 0, 0, 0), true);
}

// The thumbs' shadows: offset down by 2, blurred by 3 (capsule) or 4 (bar).
constexpr double kThumbShadowDrop = 2;
constexpr double kCapsuleShadowSigma = 3;
constexpr double kBarShadowSigma = 4;

} // namespace

namespace {

// The slot, and of its marks those that reach `within` when given.
void paintSlotWithin(QPainter& painter, const QSizeF& size, const SliderPaintState& s,
                     std::optional<AlongSpan> within)
{
    const SliderGeometry g = sliderGeometry(size, s);
    enterSlotFrame(painter, g.vertical);
    const SlotFrame frame{s.length, g.centreAcross, g.half};
    drawSlot(painter, frame);
    drawGraduations(painter, frame, s.divisions, within);
    painter.restore();
}

} // namespace

void paintSliderSlot(QPainter& painter, const QSizeF& size, const SliderPaintState& s)
{
    paintSlotWithin(painter, size, s, std::nullopt);
}

void paintSliderValue(QPainter& painter, const QSizeF& size, const SliderPaintState& s)
{
    const SliderGeometry g = sliderGeometry(size, s);
    enterSlotFrame(painter, g.vertical);
    const SlotFrame frame{s.length, g.centreAcross, g.half};
    if (g.vertical)
        drawValueFill(painter, frame, g.p, s.length, s.dragging);
    else
        drawValueFill(painter, frame, 0, g.p, s.dragging);
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (g.vertical)
        drawCapsuleThumb(painter, QPointF(g.centreAcross, g.p), s.thumbLength, g.half);
    else
        drawTBarThumb(painter, QPointF(g.p, g.centreAcross), s.thumbLength, g.half);
    painter.restore();
}

void paintSlider(QPainter& painter, const QSizeF& size, const SliderPaintState& s)
{
    paintSliderSlot(painter, size, s);
    paintSliderValue(painter, size, s);
}

QRectF sliderValueRect(const QSizeF& size, const SliderPaintState& s)
{
    const SliderGeometry g = sliderGeometry(size, s);
    // Half the thumb along the slot, the shadow's drop and blur (three
    // sigmas and a pixel of mask padding), and a pixel of antialiasing.
    const double sigma = g.vertical ? kCapsuleShadowSigma : kBarShadowSigma;
    const double thumbHalf = g.vertical ? s.thumbLength / 2 : 0.32 * s.thumbLength;
    const double reach = thumbHalf + kThumbShadowDrop + 3 * sigma + 2 + 1;
    if (g.vertical)
        return QRectF(0, g.p - reach, size.width(), 2 * reach);
    return QRectF(g.p - reach, 0, 2 * reach, size.height());
}

void SliderSlotPicture::draw(QPainter& painter, const QSizeF& size, const SliderPaintState& s,
                             const QRegion& exposed)
{
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    const bool vertical = s.axis == SliderAxis::vertical;
    const auto whole = [](double v) { return std::floor(v) == v; };
    // Only where the slot's long edges fall on pixel boundaries is every
    // pixel of the band either one layer over what lies beneath or opaque,
    // so that the picture blends to exactly what drawing it would.
    const double centre = (vertical ? size.width() : size.height()) / 2;
    const double edge = (s.trackThickness / 2 + 1) * scale;
    const bool wholePixels = device.type() <= QTransform::TxScale && scale > 0 && device.m22() == scale
                             && whole(scale) && whole(device.dx()) && whole(device.dy())
                             && whole(centre * scale - edge) && whole(centre * scale + edge);
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    // The slot's rounded ends, where a graduation mark lies over the slot's
    // antialiased edge: blending those layers in a picture first would round
    // differently, so they are drawn here each time. They are small.
    const double end = std::ceil(s.trackThickness / 2 + 2);
    const int bandFrom = int(std::ceil(end * scale));
    const int bandTo = int(std::floor((s.length - end) * scale));
    if (!wholePixels || pixels.isEmpty() || pixels.width() > 4096 || pixels.height() > 4096 || bandTo <= bandFrom) {
        paintSliderSlot(painter, size, s);
        return;
    }
    const Key key{size.width(), size.height(), scale, s.axis, s.length, s.trackThickness, s.divisions};
    const QImage& picture = m_picture.findOrMake(key, [&] {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setTransform(QTransform::fromScale(scale, scale));
            paintSliderSlot(p, size, s);
        }
        return image;
    });
    const QPoint origin(int(device.dx()), int(device.dy()));
    const auto span = [&](int from, int to) {
        return vertical ? QRect(0, from, pixels.width(), to - from) : QRect(from, 0, to - from, pixels.height());
    };
    const QRect band = span(bandFrom, bandTo);
    // Drawing the ends again costs their whole paths, so only where shown.
    const QRegion shown = device.map(exposed);
    const QRect ends[] = {span(0, bandFrom),
                          span(bandTo, vertical ? pixels.height() : pixels.width())};
    const QTransform world = painter.worldTransform();
    painter.save();
    // Device pixels: the world transform that undoes the device's own.
    painter.setWorldTransform(device.inverted() * world);
    painter.drawImage(band.topLeft() + origin, picture, band);
    for (const QRect& r : ends) {
        if (r.isEmpty() || !shown.intersects(r.translated(origin)))
            continue;
        painter.save();
        painter.setClipRect(r.translated(origin), Qt::IntersectClip);
        painter.setWorldTransform(world);
        // Only the marks at that end can show through the clip.
        const QRect along = vertical ? QRect(r.top(), 0, r.height(), 1) : r;
        paintSlotWithin(painter, size, s, AlongSpan{along.left() / scale, (along.right() + 1) / scale});
        painter.restore();
    }
    painter.restore();
}

} // namespace velto
