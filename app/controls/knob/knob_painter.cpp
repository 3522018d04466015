#include "app/controls/knob/knob_painter.h"

#include "app/controls/knob/knob_image_cache.h"
#include "app/controls/knob/knob_layer_cache.h"
#include "app/controls/surfaces/shadow_renderer.h"
#include "app/controls/common/palette.h"
#include "app/controls/common/paint_helpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <random>

namespace velto {

namespace {

constexpr double kArcStart = 3.0 * std::numbers::pi / 4.0;  // 135°, screen angles grow clockwise
constexpr double kArcSweep = 3.0 * std::numbers::pi / 2.0;  // 270°
// Pictures larger than this are not knobs; refusing them keeps a bad size
// from allocating gigabytes.
constexpr double kMaxImageSide = 8192.0;

double angleAt(double n)
{
    return kArcStart + kArcSweep * n;
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

QPointF onCircle(QPointF c, double r, double angle)
{
    return {c.x() + r * std::cos(angle), c.y() + r * std::sin(angle)};
}

// An open arc on the circle of radius r, from `start` clockwise over `sweep`
// (screen angles). Qt counts angles counter-clockwise, hence the signs.
QPainterPath arcPath(QPointF c, double r, double start, double sweep)
{
    const QRectF box(c.x() - r, c.y() - r, 2.0 * r, 2.0 * r);
    QPainterPath path;
    path.arcMoveTo(box, -degrees(start));
    path.arcTo(box, -degrees(start), -degrees(sweep));
    return path;
}

QColor towardsBlack(QRgb rgb, double t)
{
    const QColor c = QColor::fromRgba(rgb);
    return QColor::fromRgbF(float(c.redF() * (1.0 - t)), float(c.greenF() * (1.0 - t)),
                            float(c.blueF() * (1.0 - t)), c.alphaF());
}

// A radial gradient laid over the square of half-side r around c, its centre
// and radius given in that square's alignment units.
QRadialGradient radialOver(QPointF c, double r, QPointF align, double radius,
                           std::initializer_list<std::pair<double, QColor>> stops)
{
    QRadialGradient g(QPointF(c.x() + align.x() * r, c.y() + align.y() * r), radius * 2.0 * r);
    for (const auto& [at, colour] : stops)
        g.setColorAt(at, colour);
    return g;
}

QRadialGradient amberGradient(QPointF c, double r)
{
    return radialOver(c, r, {0.0, -0.4}, 0.8,
                      {{0.0, QColor::fromRgba(palette::kAccent)}, {0.5, towardsBlack(palette::kAccent, 0.1)}, {1.0, towardsBlack(palette::kAccent, 0.2)}});
}

QRadialGradient highlightGradient(QPointF c, double r)
{
    return radialOver(c, r, {0.0, -0.6}, 0.5,
                      {{0.0, withAlpha(0xFFFFFFFF, 0.35)}, {0.3, withAlpha(0xFFFFFFFF, 0.1)}, {0.7, QColor(Qt::transparent)}});
}

// Whether anything drawn inside `logical` can reach the painter's clip; a
// picture drawn in bands skips what lies in none of a band's rows.
bool reaches(const QPainter& p, const QRectF& logical)
{
    return !p.hasClipping() || p.clipBoundingRect().intersects(logical);
}

void strokeArc(QPainter& p, QPointF c, double r, double start, double sweep, const QBrush& brush,
               double width, Qt::PenCapStyle cap)
{
    const QPainterPath arc = arcPath(c, r, start, sweep);
    const double reach = width / 2.0 + 2.0;
    if (reaches(p, arc.controlPointRect().adjusted(-reach, -reach, reach, reach)))
        p.strokePath(arc, QPen(brush, width, Qt::SolidLine, cap));
}

// Qt's raster engine hands a blend of about a hundred spans or more to its
// thread pool and waits for it there, and the antialiased edges of a wide
// arc make many spans a row where they run almost along it. Clipped to this
// many device rows at a time, each blend stays on the painting thread (16
// rows still reach the pool); the pixels are the same.
constexpr int kBandRows = 8;

// Runs `draw` once for each band of kBandRows device rows of a device
// `pixels` high, clipped to the band, with the painter's transform as it was.
template <class Draw>
void inBands(QPainter& p, int pixels, Draw draw)
{
    const QTransform transform = p.worldTransform();
    const int width = p.device()->width();
    for (int top = 0; top < pixels; top += kBandRows) {
        p.save();
        p.resetTransform();
        p.setClipRect(QRect(0, top, width, std::min(kBandRows, pixels - top)));
        p.setWorldTransform(transform);
        draw(p);
        p.restore();
    }
}

// A blurred, tinted mask in device pixels, whose top-left goes at `origin`.
struct BlurredPiece {
    QPoint origin;
    QImage image;

    void drawOnto(QPainter& target) const
    {
        target.save();
        target.resetTransform();
        if (reaches(target, QRectF(origin, image.size())))
            target.drawImage(origin, image);
        target.restore();
    }
};

// Strokes of one colour drawn together into an alpha mask around their
// bounds and blurred once; their own alphas shade the mask. One blur per
// layer instead of one per stroke is what keeps a cache miss cheap.
class BlurMask {
public:
    BlurMask(QRectF logicalBounds, double sigma, double dpr)
        : m_sigma(sigma * dpr)
    {
        const double margin = std::ceil(3.0 * m_sigma) + 2.0;
        m_origin = QPoint(int(std::floor(logicalBounds.left() * dpr - margin)),
                          int(std::floor(logicalBounds.top() * dpr - margin)));
        const int w = int(std::ceil(logicalBounds.right() * dpr + margin)) - m_origin.x();
        const int h = int(std::ceil(logicalBounds.bottom() * dpr + margin)) - m_origin.y();
        m_mask = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_Alpha8);
        m_mask.fill(0);
        m_painter.begin(&m_mask);
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.translate(-m_origin.x(), -m_origin.y());
        m_painter.scale(dpr, dpr);
    }

    QPainter& painter() { return m_painter; }

    // Blurs the mask and draws it in `colour` (its alpha included) onto a
    // painter whose device is in device pixels.
    void compositeOnto(QPainter& target, QRgb colour) { finish(colour).drawOnto(target); }

    // The blurred mask in `colour`, ready to be drawn.
    BlurredPiece finish(QRgb colour)
    {
        m_painter.end();
        ShadowRenderer::blurAlpha(m_mask, m_sigma);
        QImage tinted(m_mask.size(), QImage::Format_ARGB32_Premultiplied);
        const QRgb premultiplied = qPremultiply(colour);
        const uint channels[4] = {uint(qBlue(premultiplied)), uint(qGreen(premultiplied)),
                                  uint(qRed(premultiplied)), uint(qAlpha(premultiplied))};
        // A mask pixel has 256 values: each tint is worked out once, not per pixel.
        std::array<QRgb, 256> tints;
        for (uint m = 0; m < 256; ++m) {
            uint px = 0;
            for (int ch = 0; ch < 4; ++ch)
                px |= ((channels[ch] * m + 127u) / 255u) << (8 * ch);
            tints[m] = px;
        }
        for (int y = 0; y < m_mask.height(); ++y) {
            const uchar* in = m_mask.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
            for (int x = 0; x < m_mask.width(); ++x)
                out[x] = tints[in[x]];
        }
        return {m_origin, std::move(tinted)};
    }

    QSize pixels() const { return m_mask.size(); }

private:
    double m_sigma;
    QPoint m_origin;
    QImage m_mask;
    QPainter m_painter;
};

QRectF ringBounds(QPointF c, double r)
{
    return {c.x() - r, c.y() - r, 2.0 * r, 2.0 * r};
}

// Only the pieces of an edge that face the light are drawn.
void drawLitArcEdge(QPainter& p, QPointF c, double r, bool outer, QPointF light)
{
    constexpr int pieces = 24;
    constexpr double piece = std::numbers::pi / 16.0;
    for (int i = 0; i < pieces; ++i) {
        const double start = kArcStart + piece * i;
        const double mid = start + piece / 2.0;
        const double sign = outer ? 1.0 : -1.0;
        const double facing = std::clamp(sign * (std::cos(mid) * light.x() + std::sin(mid) * light.y()), 0.0, 1.0);
        if (facing <= 0.05)
            continue;
        const QColor colour = QColor::fromRgb(255, 255, 255, int(std::lround(facing * 0.28 * 255.0)));
        strokeArc(p, c, r, start, piece, colour, 1.2, Qt::FlatCap);
    }
}

QPointF mix(QPointF from, QPointF to, double t)
{
    return from + (to - from) * t;
}

struct ArcSpan {
    double start;
    double sweep;
};

// The geometry of one picture: centre and radius of the track in logical
// pixels, the pixel ratio and the light direction.
struct RasterFrame {
    QPointF c;
    double R;
    double dpr;
    QPointF light;
};

} // namespace

QImage knobNoiseImage()
{
    static const QImage noise = [] {
        QImage img(256, 256, QImage::Format_ARGB32_Premultiplied);
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> grey(0, 19);
        for (int y = 0; y < 256; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < 256; ++x) {
                const int g = 128 + grey(random);
                row[x] = qRgba(g, g, g, 255);
            }
        }
        return img;
    }();
    return noise;
}

KnobPictureKey KnobPainter::cacheKey(QSizeF size) const
{
    // Every rounding here is half away from zero; non-finite input (never
    // expected) counts as 0 instead of reaching an integer conversion.
    auto whole = [](double x) -> qint64 {
        if (!std::isfinite(x))
            return 0;
        return qint64(std::round(std::clamp(x, -1e15, 1e15)));
    };
    KnobPictureKey key;
    key.width = whole(size.width());
    key.height = whole(size.height());
    key.position = whole(position * kKeySteps);
    key.bipolar = bipolar;
    key.zero = zeroPosition ? whole(*zeroPosition * kKeySteps) : -1;
    key.ticks.reserve(qsizetype(ticks.size()));
    for (double t : ticks)
        key.ticks << whole(t * kKeySteps);
    key.lightAzimuth = lightAzimuth;
    key.lightPolar = lightPolar;
    key.ringWidth = ringWidth;
    key.tickLength = tickLength;
    key.tickHalfAngle = tickHalfAngle;
    key.noise = !noise.isNull();
    key.devicePixelRatio = devicePixelRatio;
    return key;
}

void KnobPainter::paint(QPainter& painter, QSizeF size) const
{
    if (!(size.width() > 0.0 && size.height() > 0.0))
        return;
    KnobImageCache& cache = knobImageCache();
    const KnobPictureKey key = cacheKey(size);
    const QImage* image = cache.find(key);
    if (!image) {
        QImage fresh = rasterize(size);
        if (fresh.isNull())
            return;
        image = &cache.insert(key, std::move(fresh));
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(QPointF(0, 0), size), *image);
    painter.restore();
}

namespace {

void paintTrack(QPainter& p, QPointF c, double R, double d, QPointF light)
{
    // Lips: a dark edge up-left and a light one down-right make the track
    // look sunk into the face.
    BlurMask dark(ringBounds(c, R + 6.0), 0.7, d);
    strokeArc(dark.painter(), c - QPointF(0.5, 0.5), R, kArcStart, kArcSweep, Qt::black, 10.0, Qt::RoundCap);
    dark.compositeOnto(p, withAlpha(0xFF000000, 0.55).rgba());
    BlurMask lit(ringBounds(c, R + 6.0), 0.7, d);
    strokeArc(lit.painter(), c + QPointF(0.5, 0.5), R, kArcStart, kArcSweep, Qt::black, 10.0, Qt::RoundCap);
    lit.compositeOnto(p, withAlpha(palette::kRimLight, 0.6).rgba());

    strokeArc(p, c, R, kArcStart, kArcSweep,
              radialOver(c, R + 8.0, {0.0, -0.4}, 0.7,
                         {{0.0, QColor::fromRgba(0xFF686868)}, {0.5, QColor::fromRgba(0xFF484848)},
                          {1.0, QColor::fromRgba(0xFF383838)}}),
              9.0, Qt::RoundCap);
    strokeArc(p, c, R + 3.0, kArcStart, kArcSweep,
              radialOver(c, R + 4.0, {0.0, 0.5}, 0.6,
                         {{0.0, QColor::fromRgba(0xFF0C0C0C)}, {0.3, QColor::fromRgba(0xFF040404)},
                          {0.8, QColor(Qt::transparent)}}),
              2.5, Qt::RoundCap);
    strokeArc(p, c, R - 3.0, kArcStart, kArcSweep,
              radialOver(c, R - 4.0, {0.0, -0.4}, 0.6,
                         {{0.0, QColor::fromRgba(0xFF353535)}, {0.2, QColor::fromRgba(0xFF252525)},
                          {0.5, QColor(Qt::transparent)}}),
              1.0, Qt::RoundCap);
    strokeArc(p, c, R, kArcStart, kArcSweep,
              radialOver(c, R, {0.0, -0.4}, 0.7,
                         {{0.0, QColor::fromRgba(0xFF1C1C1C)}, {0.5, QColor::fromRgba(0xFF161616)},
                          {1.0, QColor::fromRgba(0xFF101010)}}),
              7.0, Qt::RoundCap);

    BlurMask edges(ringBounds(c, R + 5.0), 0.8, d);
    drawLitArcEdge(edges.painter(), c, R + 4.0, true, light);
    drawLitArcEdge(edges.painter(), c, R - 4.0, false, light);
    edges.compositeOnto(p, 0xFFFFFFFF);
}

// The ring is painted a little wider than the 6 px value arc, so that the
// arc's own stroke alone makes its edges, and a little beyond the ends of
// the track, where a widened short arc reaches.
void paintValueRing(QPainter& p, QPointF c, double R, const QImage& noise)
{
    constexpr double width = 8.0;
    constexpr double beyond = 0.1;
    const double start = kArcStart - beyond;
    const double sweep = kArcSweep + 2.0 * beyond;
    strokeArc(p, c, R, start, sweep, amberGradient(c, R + 8.0), width, Qt::FlatCap);
    strokeArc(p, c, R, start, sweep, highlightGradient(c, R + 8.0), width, Qt::FlatCap);
    if (!noise.isNull()) {
        QPainterPath band = arcPath(c, R + width / 2.0, start, sweep);
        band.arcTo(ringBounds(c, R - width / 2.0), -degrees(start + sweep), degrees(sweep));
        band.closeSubpath();
        p.save();
        p.setClipPath(band);
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.fillRect(ringBounds(c, R + 8.0), QBrush(noise));
        p.restore();
    }
}

QImage blankImage(QSize pixels)
{
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The shared layers of one size, from the cache or painted now.
const KnobLayers& layersFor(const KnobLayerKey& key, QSize pixels, const RasterFrame& f, const QImage& noise)
{
    KnobLayerCache& cache = knobLayerCache();
    if (const KnobLayers* held = cache.find(key))
        return *held;
    KnobLayers layers{blankImage(pixels), blankImage(pixels), {}};
    {
        QPainter p(&layers.track);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(f.dpr, f.dpr);
        paintTrack(p, f.c, f.R, f.dpr, f.light);
    }
    {
        QPainter p(&layers.ring);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(f.dpr, f.dpr);
        paintValueRing(p, f.c, f.R, noise);
    }
    return cache.insert(key, std::move(layers));
}

// The value arc's span and, for the end caps, its true span: a very short
// arc is widened around the value so that it stays visible.
struct ValueSpans {
    ArcSpan shown;
    ArcSpan real;
    double shownEnd() const { return shown.start + shown.sweep; }
};

ValueSpans valueSpans(double position, bool bipolar, std::optional<double> zeroPosition)
{
    const double pos = std::clamp(std::isfinite(position) ? position : 0.0, 0.0, 1.0);
    const double valueAngle = angleAt(pos);
    ArcSpan span{kArcStart, valueAngle - kArcStart};
    if (bipolar && zeroPosition) {
        const double zeroAngle = angleAt(std::clamp(*zeroPosition, 0.0, 1.0));
        span = {std::min(valueAngle, zeroAngle), std::abs(valueAngle - zeroAngle)};
    }
    ValueSpans spans{span, span};
    if (span.sweep < 0.1)
        spans.shown = {valueAngle - 0.05, 0.1};
    return spans;
}

BlurredPiece valueGlow(const RasterFrame& f, const ArcSpan& span)
{
    const QPainterPath arc = arcPath(f.c, f.R, span.start, span.sweep);
    BlurMask glow(arc.boundingRect().adjusted(-5.25, -5.25, 5.25, 5.25), 3.04, f.dpr);
    inBands(glow.painter(), glow.pixels().height(), [&](QPainter& m) {
        m.strokePath(arc, QPen(Qt::black, 10.5, Qt::SolidLine, Qt::FlatCap));
    });
    return glow.finish(withAlpha(palette::kAccent, 0.26).rgba());
}

// The caps round the arc where it meets an end of the track. They go under
// the fill, which paints over their inner half with the same gradient, so
// only the part beyond the span shows.
void paintEndCaps(QPainter& p, const RasterFrame& f, const ValueSpans& spans, double ringWidth)
{
    if (spans.real.sweep <= 0.001)
        return;
    const double trackEnd = kArcStart + kArcSweep;
    auto nearTrackEnd = [&](double a) { return std::abs(a - kArcStart) < 0.02 || std::abs(a - trackEnd) < 0.02; };
    const QBrush cap = amberGradient(f.c, f.R + 8.0);
    if (nearTrackEnd(spans.real.start))
        strokeArc(p, f.c, f.R, spans.shown.start, 0.008, cap, ringWidth - 2.0, Qt::RoundCap);
    if (nearTrackEnd(spans.real.start + spans.real.sweep))
        strokeArc(p, f.c, f.R, spans.shownEnd() - 0.008, 0.008, cap, ringWidth - 2.0, Qt::RoundCap);
}

// Fill, highlight and noise of the span, taken from the shared ring.
void paintValueFill(QPainter& p, const RasterFrame& f, const ArcSpan& span, const QImage& ring)
{
    QBrush brush(ring);
    brush.setTransform(QTransform::fromScale(1.0 / f.dpr, 1.0 / f.dpr));
    strokeArc(p, f.c, f.R, span.start, span.sweep, brush, 6.0, Qt::FlatCap);
}

// Sides facing the light get a white line, sides facing away a black one;
// each colour is blurred in one small mask.
struct NotchSides {
    struct Line {
        QPainterPath path;
        QPen pen;
    };
    std::vector<Line> lit;
    std::vector<Line> shaded;

    void add(QPointF from, QPointF to, double facing)
    {
        QPainterPath line(from);
        line.lineTo(to);
        auto pen = [](double alpha, double width) {
            return QPen(QColor::fromRgb(0, 0, 0, int(std::lround(alpha * 255.0))), width, Qt::SolidLine,
                        Qt::RoundCap);
        };
        if (facing > 0.05)
            lit.push_back({line, pen(std::min(facing, 1.0) * 0.3, 1.2)});
        else if (facing < -0.05)
            shaded.push_back({line, pen(std::min(-facing, 1.0) * 0.26, 1.6)});
    }

    static std::optional<BlurredPiece> blur(const std::vector<Line>& sides, QRgb colour, double dpr)
    {
        if (sides.empty())
            return std::nullopt;
        QRectF bounds;
        for (const Line& side : sides)
            bounds |= side.path.boundingRect().adjusted(-1.0, -1.0, 1.0, 1.0);
        BlurMask mask(bounds, 0.6, dpr);
        inBands(mask.painter(), mask.pixels().height(), [&](QPainter& m) {
            for (const Line& side : sides)
                m.strokePath(side.path, side.pen);
        });
        return mask.finish(colour);
    }
};

// A notch made ready before the picture is drawn: its face, and the blurred
// lines along its sides.
struct PreparedNotch {
    QPainterPath face;
    bool lit = false;
    std::optional<BlurredPiece> litSides;
    std::optional<BlurredPiece> shadedSides;
};

// The notch of a snap point at normalised position t. A notch under the
// value arc is lit amber inside the arc's wedge; the rest of it stays
// unpainted.
PreparedNotch prepareNotch(const RasterFrame& f, const KnobLayers& layers, const ValueSpans& spans, double t,
                           double halfAngle)
{
    const QPointF c = f.c;
    const double R = f.R;
    const double a = angleAt(t);
    const QPointF p1 = onCircle(c, R + 2.5, a - halfAngle);
    const QPointF p2 = onCircle(c, R + 2.5, a + halfAngle);
    const QPointF tip = onCircle(c, R + 9.0, a);
    const QPointF a1 = mix(tip, p1, 0.64);
    const QPointF a2 = mix(tip, p2, 0.64);
    const QPointF b1 = mix(p1, a1, 0.34);
    const QPointF s1 = mix(p1, p2, 0.34);
    const QPointF b2 = mix(p2, a2, 0.34);
    const QPointF s2 = mix(p2, p1, 0.34);
    QPainterPath notch(s1);
    notch.quadTo(p1, b1);
    notch.lineTo(a1);
    notch.quadTo(tip, a2);
    notch.lineTo(b2);
    notch.quadTo(p2, s2);
    notch.closeSubpath();

    PreparedNotch out;
    const ArcSpan& span = spans.shown;
    if (spans.shownEnd() <= a - halfAngle || span.start >= a + halfAngle) {
        out.face = notch;
    } else {
        QPainterPath wedge;
        wedge.moveTo(c);
        wedge.lineTo(onCircle(c, R + 19.0, span.start));
        wedge.arcTo(ringBounds(c, R + 19.0), -degrees(span.start), -degrees(span.sweep));
        wedge.closeSubpath();
        out.face = notch.intersected(wedge);
        out.lit = true;
    }

    // The sides do not move with the value: blurred once per size.
    const KnobNotchKey key{t, halfAngle};
    auto held = layers.notchSides.constFind(key);
    if (held == layers.notchSides.constEnd()) {
        const QPointF light = f.light;
        NotchSides sides;
        sides.add(onCircle(c, R + 4.0, a - halfAngle), a1, std::cos(a - 0.036) * light.x() + std::sin(a - 0.036) * light.y());
        sides.add(a2, onCircle(c, R + 4.0, a + halfAngle), std::cos(a + 0.036) * light.x() + std::sin(a + 0.036) * light.y());
        KnobNotchSides made;
        if (std::optional<BlurredPiece> lit = NotchSides::blur(sides.lit, 0xFFFFFFFF, f.dpr)) {
            made.litAt = lit->origin;
            made.lit = std::move(lit->image);
        }
        if (std::optional<BlurredPiece> shaded = NotchSides::blur(sides.shaded, 0xFF000000, f.dpr)) {
            made.shadedAt = shaded->origin;
            made.shaded = std::move(shaded->image);
        }
        held = layers.notchSides.insert(key, std::move(made));
    }
    if (!held->lit.isNull())
        out.litSides = BlurredPiece{held->litAt, held->lit};
    if (!held->shaded.isNull())
        out.shadedSides = BlurredPiece{held->shadedAt, held->shaded};
    return out;
}

void drawNotch(QPainter& p, const RasterFrame& f, const PreparedNotch& notch)
{
    if (reaches(p, notch.face.controlPointRect().adjusted(-2.0, -2.0, 2.0, 2.0))) {
        if (notch.lit) {
            p.fillPath(notch.face, amberGradient(f.c, f.R + 9.0));
            p.fillPath(notch.face, highlightGradient(f.c, f.R + 9.0));
        } else {
            p.fillPath(notch.face, QColor::fromRgba(0xFF101010));
        }
    }
    if (notch.litSides)
        notch.litSides->drawOnto(p);
    if (notch.shadedSides)
        notch.shadedSides->drawOnto(p);
}

} // namespace

QImage KnobPainter::rasterize(QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const double d = devicePixelRatio;
    if (!(w > 0.0 && h > 0.0 && d > 0.0) || !(w * d <= kMaxImageSide && h * d <= kMaxImageSide))
        return {};
    const QSize pixels(int(std::ceil(w * d)), int(std::ceil(h * d)));
    const RasterFrame frame{QPointF(w / 2.0, h / 2.0), std::min(w, h) / 2.0 - 6.0, d,
                            QPointF(std::cos(lightAzimuth) * std::sin(lightPolar),
                                    -std::sin(lightPolar) * std::sin(lightAzimuth))};
    if (frame.R <= 0.0) {
        QImage empty = blankImage(pixels);
        empty.setDevicePixelRatio(d);
        return empty;
    }
    const KnobLayers& layers
        = layersFor({w, h, d, lightAzimuth, lightPolar, !noise.isNull()}, pixels, frame, noise);

    const ValueSpans spans = valueSpans(position, bipolar, zeroPosition);
    // The blurs are made once, before the picture is drawn a band at a time.
    const BlurredPiece glow = valueGlow(frame, spans.shown);
    std::vector<PreparedNotch> notches;
    notches.reserve(ticks.size());
    for (double v : ticks) {
        if (!std::isfinite(v) || v < -0.001 || v > 1.001)
            continue;
        const double t = std::clamp(v, 0.0, 1.0);
        if (t >= 0.001 && t <= 0.999)
            notches.push_back(prepareNotch(frame, layers, spans, t, tickHalfAngle));
    }

    QImage image = layers.track.copy();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(d, d);
    inBands(p, pixels.height(), [&](QPainter& band) {
        glow.drawOnto(band);
        paintEndCaps(band, frame, spans, ringWidth);
        paintValueFill(band, frame, spans.shown, layers.ring);
        for (const PreparedNotch& notch : notches)
            drawNotch(band, frame, notch);
    });

    p.end();
    image.setDevicePixelRatio(d);
    return image;
}

} // namespace velto
