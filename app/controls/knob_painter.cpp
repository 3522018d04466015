/*
 * Draws a knob's 270° track, value arc and snap notches into an image and reuses that image
 * through a shared cache. paint builds a text key from the size and settings, and rasterize runs
 * only when the cache has no picture for it. rasterize works from back to front, and later strokes
 * cover parts of earlier ones, so their order shapes the result. Soft parts pass through BlurLayer
 * in device pixels, while the rest is drawn in logical units by a scaled painter. A new setting
 * that rasterize reads must also enter cacheKey, or old pictures would be shown for it.
 */
#include "app/controls/knob_painter.h"

#include "app/controls/knob_image_cache.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>

namespace velto {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kArcStart = 3.0 * kPi / 4.0;  // 135°, screen angles grow clockwise
constexpr double kArcSweep = 3.0 * kPi / 2.0;  // 270°
constexpr QRgb kAmber = 0xFFF0B830;
// Pictures larger than this are not knobs; refusing them keeps a bad size
// from allocating gigabytes.
constexpr double kMaxImageSide = 8192.0;

// Maps a normalised value to a screen angle: 0 gives 135° (lower left), 0.5 gives 270° (straight
// up) and 1 gives 405° (lower right). Callers clamp n first, since nothing here stops it from
// leaving the track.
double angleAt(double n)
{
    return kArcStart + kArcSweep * n;
}

double degrees(double radians)
{
    return radians * 180.0 / kPi;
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

QColor withAlpha(QRgb rgb, double alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

// Scales the colour channels by 1 - t and keeps alpha, so t = 0.2 turns a red of 240 into 192.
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
    // `align` runs from -1 to 1 across the square with y downwards, and `radius` is a fraction of
    // the full side. With r = 30, {0, -0.4} and 0.8 put the centre 12 units above c and give a
    // radius of 48.
    QRadialGradient g(QPointF(c.x() + align.x() * r, c.y() + align.y() * r), radius * 2.0 * r);
    for (const auto& [at, colour] : stops)
        g.setColorAt(at, colour);
    return g;
}

QRadialGradient amberGradient(QPointF c, double r)
{
    return radialOver(c, r, {0.0, -0.4}, 0.8,
                      {{0.0, QColor::fromRgba(kAmber)}, {0.5, towardsBlack(kAmber, 0.1)}, {1.0, towardsBlack(kAmber, 0.2)}});
}

QRadialGradient highlightGradient(QPointF c, double r)
{
    return radialOver(c, r, {0.0, -0.6}, 0.5,
                      {{0.0, withAlpha(0xFFFFFFFF, 0.35)}, {0.3, withAlpha(0xFFFFFFFF, 0.1)}, {0.7, QColor(Qt::transparent)}});
}

void strokeArc(QPainter& p, QPointF c, double r, double start, double sweep, const QBrush& brush,
               double width, Qt::PenCapStyle cap)
{
    p.strokePath(arcPath(c, r, start, sweep), QPen(brush, width, Qt::SolidLine, cap));
}

// Box sizes for three box blurs that together approximate a Gaussian.
std::array<int, 3> boxRadii(double sigma)
{
    // Box widths must be odd to stay centred on a pixel, so the passes mix two neighbouring odd
    // widths to come close to the wanted variance. For sigma 3.04 the ideal width is 6.16, which
    // gives widths 5 and 7; m is about 1.38, so one pass uses 5 and two use 7, and the radii are
    // 2, 3, 3. For sigma 0.7 they are 0, 0, 1.
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int smaller = int(std::lround(std::clamp(m, 0.0, double(n))));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[size_t(i)] = ((i < smaller ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass over `count` premultiplied pixels spaced `step` apart. Pixels
// beyond the ends count as transparent. Every channel goes through the same
// monotone sums, so no colour can exceed its alpha afterwards.
void boxPass(uint32_t* first, int count, int step, int radius, std::vector<uint32_t>& line)
{
    if (radius <= 0 || count <= 0)
        return;
    // The pixels are copied first because the output overwrites them while the sliding window
    // still needs the old values on its trailing side.
    line.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        line[size_t(i)] = first[i * step];
    // Fixed-point 1 / width in 16 bits. A sum is at most 255 times the width, so sum * scale stays
    // within 255 * 65536 and cannot overflow 32 bits. At radius 1 the scale is 21845, and three
    // full pixels (765) come out as 255 again.
    const uint32_t scale = 65536u / uint32_t(2 * radius + 1);
    uint32_t sum[4] = {0, 0, 0, 0};
    // A sign of -1 becomes a wrapping unsigned multiplication. The sums still end up right,
    // because a pixel is only taken out after it was put in.
    auto add = [&](uint32_t px, int sign) {
        for (int ch = 0; ch < 4; ++ch)
            sum[ch] += uint32_t(sign) * ((px >> (8 * ch)) & 0xFFu);
    };
    // Loads the window up to radius - 1; the loop then adds the pixel at x + radius before writing
    // x and drops x - radius after it, so each output sees x - radius to x + radius.
    for (int i = 0; i < radius && i < count; ++i)
        add(line[size_t(i)], 1);
    for (int x = 0; x < count; ++x) {
        if (x + radius < count)
            add(line[size_t(x + radius)], 1);
        uint32_t out = 0;
        for (int ch = 0; ch < 4; ++ch)
            out |= ((sum[ch] * scale + 32768u) >> 16) << (8 * ch);
        first[x * step] = out;
        if (x - radius >= 0)
            add(line[size_t(x - radius)], -1);
    }
}

// Works in place on 32-bit pixels, running each box along the rows and then down the columns. The
// negated test also turns away a NaN sigma.
void gaussianBlur(QImage& image, double sigma)
{
    if (!(sigma > 0.0))
        return;
    const int w = image.width();
    const int h = image.height();
    // Counted in pixels rather than bytes, as it is used both to index rows and as the step down a
    // column.
    const int stride = int(image.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<uint32_t*>(image.bits());
    std::vector<uint32_t> line;
    for (int radius : boxRadii(sigma)) {
        for (int y = 0; y < h; ++y)
            boxPass(bits + y * stride, w, 1, radius, line);
        for (int x = 0; x < w; ++x)
            boxPass(bits + x, h, stride, radius, line);
    }
}

// Strokes drawn together and blurred once: painting them into a small layer
// around their bounds and blurring it is what keeps a cache miss cheap.
class BlurLayer {
public:
    BlurLayer(QRectF logicalBounds, double sigma, double dpr)
        : m_sigma(sigma * dpr)
    {
        // The blur spreads ink past the stroke, so the layer grows by three sigmas and two spare
        // pixels; a smaller margin would cut the soft edge off visibly.
        const double margin = std::ceil(3.0 * m_sigma) + 2.0;
        const QRectF device(logicalBounds.left() * dpr - margin, logicalBounds.top() * dpr - margin,
                            logicalBounds.width() * dpr + 2.0 * margin, logicalBounds.height() * dpr + 2.0 * margin);
        // The origin is floored to a whole device pixel so that the layer lands on the target
        // without resampling. The extra pixel in the image size makes up for what flooring shifts.
        m_origin = QPoint(int(std::floor(device.left())), int(std::floor(device.top())));
        m_image = QImage(int(std::ceil(device.width())) + 1, int(std::ceil(device.height())) + 1,
                         QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing);
        // Callers draw in the same logical coordinates as on the target; this transform moves them
        // into the layer.
        m_painter.translate(-m_origin.x(), -m_origin.y());
        m_painter.scale(dpr, dpr);
    }

    QPainter& painter() { return m_painter; }

    // Ends the layer's painter, so it is the last call on a layer. Painting has to finish before
    // the blur touches the pixels, and the target's transform is dropped because m_origin is
    // already in device pixels.
    void compositeOnto(QPainter& target)
    {
        m_painter.end();
        gaussianBlur(m_image, m_sigma);
        target.save();
        target.resetTransform();
        target.drawImage(m_origin, m_image);
        target.restore();
    }

private:
    double m_sigma;
    QPoint m_origin;
    QImage m_image;
    // Declared after m_image so that it is destroyed first; a painter must not outlive the image
    // it paints on.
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
    // 24 pieces of π/16 add up to 3π/2, exactly the track's sweep; changing one constant means
    // changing the other.
    constexpr double piece = kPi / 16.0;
    for (int i = 0; i < pieces; ++i) {
        const double start = kArcStart + piece * i;
        const double mid = start + piece / 2.0;
        // The outer edge faces away from the centre and the inner edge towards it, so the same
        // light brightens them on opposite sides of the knob.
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

} // namespace

QImage knobNoiseImage()
{
    // Built once, on first use, from a fixed seed, so the grain does not change between repaints.
    // Greys run from 128 to 147, at or just above the middle, which under Overlay leaves a colour
    // nearly alone or lightens it a little.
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

QString KnobPainter::cacheKey(QSizeF size) const
{
    // Every rounding here is half away from zero; non-finite input (never
    // expected) is written as 0 instead of reaching an integer conversion.
    auto whole = [](double x) {
        if (!std::isfinite(x))
            return QStringLiteral("0");
        return QString::number(std::round(std::clamp(x, -1e15, 1e15)), 'f', 0);
    };
    // Shortest text that reads back as the same double, with ".0" added to whole numbers: 9
    // becomes "9.0", while 2.5 and exponent forms stay as they are.
    auto real = [](double x) {
        QString s = QString::number(x, 'g', QLocale::FloatingPointShortest);
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && std::isfinite(x))
            s += QLatin1String(".0");
        return s;
    };
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };

    QStringList ticksText;
    ticksText.reserve(qsizetype(ticks.size()));
    for (double t : ticks)
        ticksText << whole(t * kKeySteps);

    // The size is rounded to whole units and position, zero and ticks to steps of 1 / kKeySteps,
    // so nearly equal knobs share a picture. Sizes 40.0 and 40.3 use whichever was made first, and
    // paint fits it to the actual size.
    const QStringList parts{
        whole(size.width()) + QLatin1Char('x') + whole(size.height()),
        whole(position * kKeySteps),
        flag(bipolar),
        zeroPosition ? whole(*zeroPosition * kKeySteps) : QStringLiteral("-1"),
        QStringLiteral("true"),
        ticksText.join(QLatin1Char(',')),
        QString::number(lightAzimuth, 'f', 3),
        QString::number(lightPolar, 'f', 3),
        real(ringWidth),
        real(tickLength),
        real(tickHalfAngle),
        flag(!noise.isNull()),
        real(devicePixelRatio),
    };
    return parts.join(QLatin1Char('|'));
}

void KnobPainter::paint(QPainter& painter, QSizeF size) const
{
    if (!(size.width() > 0.0 && size.height() > 0.0))
        return;
    KnobImageCache& cache = KnobImageCache::instance();
    const QString key = cacheKey(size);
    const QImage* image = cache.find(key);
    if (!image) {
        QImage fresh = rasterize(size);
        if (fresh.isNull())
            return;
        cache.insert(key, std::move(fresh));
        // `fresh` has been moved from, so the pointer to draw from is taken from the cache.
        image = cache.find(key);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(QPointF(0, 0), size), *image);
    painter.restore();
}

QImage KnobPainter::rasterize(QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const double d = devicePixelRatio;
    // Written as negated comparisons so that NaN fails them too. The null image tells paint to
    // draw nothing and cache nothing.
    if (!(w > 0.0 && h > 0.0 && d > 0.0) || !(w * d <= kMaxImageSide && h * d <= kMaxImageSide))
        return {};

    QImage image(int(std::ceil(w * d)), int(std::ceil(h * d)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(d, d);

    const QPointF c(w / 2.0, h / 2.0);
    // Leaves 6 units around the track's centre line: a 60 by 60 knob gets R = 24. With a shorter
    // side of 12 or less nothing fits, and a transparent image is returned, which paint caches
    // like any other.
    const double R = std::min(w, h) / 2.0 - 6.0;
    if (R <= 0.0) {
        p.end();
        image.setDevicePixelRatio(d);
        return image;
    }
    // The light's direction projected onto the screen, with y negated because it grows downwards:
    // an azimuth of π/2 shines from the top. Its length is sin(lightPolar), so light from straight
    // ahead leaves the edges unlit.
    const QPointF light(std::cos(lightAzimuth) * std::sin(lightPolar), -std::sin(lightPolar) * std::sin(lightAzimuth));

    // Lips: a dark edge up-left and a light one down-right make the track
    // look sunk into the face.
    {
        BlurLayer dark(ringBounds(c, R + 6.0), 0.7, d);
        strokeArc(dark.painter(), c - QPointF(0.5, 0.5), R, kArcStart, kArcSweep, withAlpha(0xFF000000, 0.55), 10.0,
                  Qt::RoundCap);
        dark.compositeOnto(p);
        BlurLayer lit(ringBounds(c, R + 6.0), 0.7, d);
        strokeArc(lit.painter(), c + QPointF(0.5, 0.5), R, kArcStart, kArcSweep, withAlpha(0xFF6A6A6E, 0.6), 10.0,
                  Qt::RoundCap);
        lit.compositeOnto(p);
    }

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
    // Covers R - 3.5 to R + 3.5, so of the 9 wide stroke below only the rims outside that band
    // remain visible.
    strokeArc(p, c, R, kArcStart, kArcSweep,
              radialOver(c, R, {0.0, -0.4}, 0.7,
                         {{0.0, QColor::fromRgba(0xFF1C1C1C)}, {0.5, QColor::fromRgba(0xFF161616)},
                          {1.0, QColor::fromRgba(0xFF101010)}}),
              7.0, Qt::RoundCap);

    {
        BlurLayer edges(ringBounds(c, R + 5.0), 0.8, d);
        drawLitArcEdge(edges.painter(), c, R + 4.0, true, light);
        drawLitArcEdge(edges.painter(), c, R - 4.0, false, light);
        edges.compositeOnto(p);
    }

    // The value arc; a very short one is widened around the value so that it
    // stays visible, while the end caps look at the true span.
    const double pos = std::clamp(std::isfinite(position) ? position : 0.0, 0.0, 1.0);
    const double valueAngle = angleAt(pos);
    // One-sided arcs run from the track's start. Bipolar ones join zero and value in either order:
    // value 0.25 with zero 0.5 starts at 202.5° and sweeps 67.5°.
    ArcSpan span{kArcStart, valueAngle - kArcStart};
    if (bipolar && zeroPosition) {
        const double zeroAngle = angleAt(std::clamp(*zeroPosition, 0.0, 1.0));
        span = {std::min(valueAngle, zeroAngle), std::abs(valueAngle - zeroAngle)};
    }
    const ArcSpan trueSpan = span;
    if (span.sweep < 0.1)
        span = {valueAngle - 0.05, 0.1};
    const double spanEnd = span.start + span.sweep;

    {
        BlurLayer glow(ringBounds(c, R + 6.0), 3.04, d);
        strokeArc(glow.painter(), c, R, span.start, span.sweep, withAlpha(kAmber, 0.26), 10.5, Qt::FlatCap);
        glow.compositeOnto(p);
    }
    strokeArc(p, c, R, span.start, span.sweep, amberGradient(c, R + 8.0), 6.0, Qt::FlatCap);

    // The arc has flat ends, but the track's own ends are round. Where the true span reaches one
    // of them, a tiny round-capped stub fills the curve; an empty span gets none.
    if (trueSpan.sweep > 0.001) {
        const double trackEnd = kArcStart + kArcSweep;
        auto nearTrackEnd = [&](double a) {
            return std::abs(a - kArcStart) < 0.02 || std::abs(a - trackEnd) < 0.02;
        };
        const QBrush cap = amberGradient(c, R + 8.0);
        if (nearTrackEnd(trueSpan.start))
            strokeArc(p, c, R, span.start, 0.008, cap, ringWidth - 2.0, Qt::RoundCap);
        if (nearTrackEnd(trueSpan.start + trueSpan.sweep))
            strokeArc(p, c, R, spanEnd - 0.008, 0.008, cap, ringWidth - 2.0, Qt::RoundCap);
    }

    strokeArc(p, c, R, span.start, span.sweep, highlightGradient(c, R + 8.0), 6.0, Qt::FlatCap);

    if (!noise.isNull()) {
        // Traces the outer arc clockwise and the inner one back, which closes into a ring sector
        // as wide as the 6 unit value arc and keeps the grain inside it.
        QPainterPath band = arcPath(c, R + 3.0, span.start, span.sweep);
        const QRectF inner = ringBounds(c, R - 3.0);
        band.arcTo(inner, -degrees(spanEnd), degrees(span.sweep));
        band.closeSubpath();
        p.save();
        p.setClipPath(band);
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.fillRect(ringBounds(c, R + 8.0), QBrush(noise));
        p.restore();
    }

    // Notches at the snap points. A notch under the value arc is lit amber
    // inside the arc's wedge; the rest of it stays unpainted.
    const double baseR = R + 2.5;
    const double tipR = R + 9.0;
    const double edgeR = R + 4.0;
    // The wedge reaches R + 19, well past the notch tips at R + 9, so only its straight sides can
    // cut a notch.
    QPainterPath wedge;
    wedge.moveTo(c);
    wedge.lineTo(onCircle(c, R + 19.0, span.start));
    wedge.arcTo(ringBounds(c, R + 19.0), -degrees(span.start), -degrees(span.sweep));
    wedge.closeSubpath();

    std::vector<std::pair<QPainterPath, QPen>> edgeLines;
    for (double v : ticks) {
        if (!std::isfinite(v) || v < -0.001 || v > 1.001)
            continue;
        const double t = std::clamp(v, 0.0, 1.0);
        // Notches at the very ends of the track are left out.
        if (t < 0.001 || t > 0.999)
            continue;
        const double a = angleAt(t);
        const QPointF p1 = onCircle(c, baseR, a - tickHalfAngle);
        const QPointF p2 = onCircle(c, baseR, a + tickHalfAngle);
        const QPointF tip = onCircle(c, tipR, a);
        // Each corner is rounded by a quadratic curve with the corner as its control point. The
        // base curves take 34% of the base from each side, so 32% stays straight between them; the
        // tip curve takes 64% of each flank.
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

        if (spanEnd <= a - tickHalfAngle || span.start >= a + tickHalfAngle) {
            p.fillPath(notch, QColor::fromRgba(0xFF101010));
        } else {
            const QPainterPath lit = notch.intersected(wedge);
            p.fillPath(lit, amberGradient(c, R + 9.0));
            p.fillPath(lit, highlightGradient(c, R + 9.0));
        }

        const double facing1 = std::cos(a - 0.036) * light.x() + std::sin(a - 0.036) * light.y();
        const double facing2 = std::cos(a + 0.036) * light.x() + std::sin(a + 0.036) * light.y();
        // Queues one flank's edge, white towards the light and black away from it, or nothing when
        // nearly side-on. A facing of 0.5 gives white at alpha 38, and -0.5 gives black at alpha
        // 33.
        auto edge = [&](QPointF from, QPointF to, double facing) {
            QColor colour;
            double width = 0.0;
            if (facing > 0.05) {
                colour = QColor::fromRgb(255, 255, 255, int(std::lround(std::min(facing, 1.0) * 0.3 * 255.0)));
                width = 1.2;
            } else if (facing < -0.05) {
                colour = QColor::fromRgb(0, 0, 0, int(std::lround(std::min(-facing, 1.0) * 0.26 * 255.0)));
                width = 1.6;
            } else {
                return;
            }
            QPainterPath line(from);
            line.lineTo(to);
            edgeLines.emplace_back(line, QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        };
        edge(onCircle(c, edgeR, a - tickHalfAngle), a1, facing1);
        edge(a2, onCircle(c, edgeR, a + tickHalfAngle), facing2);
    }
    // The edges of all notches share one layer, so the blur runs once however many ticks there
    // are.
    if (!edgeLines.empty()) {
        BlurLayer edges(ringBounds(c, tipR + 1.0), 0.6, d);
        for (const auto& [line, pen] : edgeLines)
            edges.painter().strokePath(line, pen);
        edges.compositeOnto(p);
    }

    p.end();
    // Set only after painting: a painter opened on an image that has a ratio applies it by itself,
    // and the p.scale above would then count twice.
    image.setDevicePixelRatio(d);
    return image;
}

} // namespace velto
