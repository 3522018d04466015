/*
 * Paints the plot in layers, bottom to top: grid, grade bands and dimmed curves as one back layer,
 * then the edited curve, its points and, with posterize on, the column beside the plot. paint()
 * moves the origin to the plot's top left corner, one margin inside the widget, and the helpers
 * below it draw relative to that. The back layer is put together from images held in
 * function-local statics that all painters share, each stored next to the inputs it was drawn from
 * and redrawn once they differ. These statics have no lock, so painting has to stay on one thread.
 */
#include "app/color/lut_painter.h"

#include "app/controls/common/palette.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velto {

namespace {

const QColor kGridColor(0x53, 0x52, 0x5A);
const QColor kPointColor(0x36, 0x78, 0xF4);
const QColor kSelectedPointColor(0x3B, 0xDE, 0xFF);
// Distance from one dot to the next; a dot is 1.4 long, which leaves a gap of 3 pixels.
constexpr double kDotStep = 4.4;
constexpr int kSamples = 100;

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// The stored colours carry no alpha, and QRgb keeps it in the top byte: that byte is masked off
// and set to 255, or the colour would come out transparent.
QColor rgb(int value)
{
    return QColor::fromRgb(QRgb(0xFF000000u | (unsigned(value) & 0xFFFFFFu)));
}

// One call for a whole line of dots: far cheaper than a fill per dot.
void fillDots(QPainter& canvas, const QList<QRectF>& dots, const QColor& color)
{
    canvas.save();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(color);
    canvas.drawRects(dots.constData(), int(dots.size()));
    canvas.restore();
}

// Vertical lines only: x comes from `from`, and `to` gives just the other end, in either order.
// Dots are centred on steps from the upper end, so the last may stop short of the lower one: a
// height of 10 gets dots at 0, 4.4 and 8.8.
void drawDottedLine(QPainter& canvas, QPointF from, QPointF to, const QColor& color)
{
    const double top = std::min(from.y(), to.y());
    const double bottom = std::max(from.y(), to.y());
    QList<QRectF> dots;
    for (double y = top; y <= bottom; y += kDotStep)
        dots.append(QRectF(from.x() - 0.45, y - 0.7, 0.9, 1.4));
    fillDots(canvas, dots, color);
}

void drawDottedHLine(QPainter& canvas, const QColor& color, double x1, double x2, double y)
{
    const double left = std::min(x1, x2);
    const double right = std::max(x1, x2);
    QList<QRectF> dots;
    for (double x = left; x <= right; x += kDotStep)
        dots.append(QRectF(x - 0.7, y - 0.45, 1.4, 0.9));
    fillDots(canvas, dots, color);
}

// Normalised y grows upwards and pixels grow downwards, hence the flip: (0.25, 0.75) on a plot of
// 200 by 100 lands at (50, 25).
QPointF toPlot(QPointF n, double pw, double ph)
{
    return {n.x() * pw, (1 - n.y()) * ph};
}

} // namespace

bool LUTPainter::s_keepLayers = true;

// Switching this leaves the kept images alone; once on again they are still checked against their
// keys before use.
void LUTPainter::setKeepsLayersForTesting(bool keep)
{
    s_keepLayers = keep;
}

QColor lutChannelColor(LutChannel channel)
{
    switch (channel) {
    case LutChannel::R: return QColor::fromRgba(palette::kBadRed);
    case LutChannel::G: return QColor::fromRgba(palette::kGoodGreen);
    case LutChannel::B: return QColor(0x21, 0x96, 0xF3);
    // Y takes the white below, as does a value outside the enum.
    case LutChannel::Y: break;
    }
    return Qt::white;
}

// The margins come off first and the posterize share applies to the rest: a widget 440 wide has a
// plot of 400, or 360 beside the column.
double LUTPainter::plotWidth(double width, bool posterizeOn)
{
    const double e = width - 2 * kMargin;
    return posterizeOn ? e * kPosterizePlotShare : e;
}

void LUTPainter::paint(QPainter& canvas, QSizeF size) const
{
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.translate(kMargin, kMargin);
    // The full width between the margins, which the column is measured by: 0.9 of it is plot, 0.03
    // gap and 0.07 column.
    const double e = size.width() - 2 * kMargin;
    const double pw = plotWidth(size.width(), posterizeOn);
    const double ph = size.height() - 2 * kMargin;
    // The order is the depth: the edited curve has to cover the dimmed ones and the points have to
    // lie on top of it.
    paintBackLayer(canvas, pw, ph);
    paintCurves(canvas, pw, ph);
    paintPoints(canvas, pw, ph);
    if (posterizeOn)
        paintPosterize(canvas, e, pw, ph);
    canvas.restore();
}

void LUTPainter::paintGrid(QPainter& canvas, double pw, double ph) const
{
    // Axis-aligned lines as thin filled rectangles: the same pixels as a
    // stroke, without the stroker's cost.
    auto lines = [&](double width, int count, double step) {
        for (int i = 0; i < count; ++i) {
            const double g = i * step;
            canvas.fillRect(QRectF(g * pw - width / 2, 0, width, ph), kGridColor);
            canvas.fillRect(QRectF(0, g * ph - width / 2, pw, width), kGridColor);
        }
    };
    // Thin lines run from 0 to 0.95 and stronger ones from 0 to 1, so the right and bottom edges
    // get a strong line only.
    lines(0.25, 20, 0.05);
    lines(0.5, 6, 0.2);
}

namespace {

// Compares just the first `count` bands, so that a change in a later band leaves an image of the
// earlier ones valid. Bands beyond `count` go unnoticed; a caller that cares compares the sizes
// itself.
bool sameBands(const QList<GradeBand>& a, const QList<GradeBand>& b, qsizetype count)
{
    if (a.size() < count || b.size() < count)
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        if (a[i].level != b[i].level || a[i].blend != b[i].blend || a[i].color != b[i].color)
            return false;
    }
    return true;
}

// An image the size of the plot with its margin all round (the flags hang
// below the plot), painted from the plot's origin.
QImage plotImage(double pw, double ph, qreal dpr)
{
    // Rounding up keeps the last partial pixel at fractional scales: 401 wide at 1.25 is 501.25,
    // so the image gets 502. A negative plot size counts as zero and leaves an image of the
    // margins alone.
    const QSizeF logical(std::max(0.0, pw) + 2 * LUTPainter::kMargin, std::max(0.0, ph) + 2 * LUTPainter::kMargin);
    QImage image(QSize(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr))),
        QImage::Format_ARGB32_Premultiplied);
    // From here on painters on the image use the canvas's logical units, not device pixels.
    image.setDevicePixelRatio(dpr);
    // A new QImage holds uninitialised memory, which would show wherever nothing is drawn.
    image.fill(Qt::transparent);
    return image;
}

// Sets up an image's painter as paint() sets up the canvas, so the same drawing code serves both.
void beginPlot(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(LUTPainter::kMargin, LUTPainter::kMargin);
}

} // namespace

void LUTPainter::paintBackLayer(QPainter& canvas, double pw, double ph) const
{
    // While a point or a handle is dragged, only one curve or one band
    // moves; the grid, the bands before the dragged one and the dimmed
    // curves stay. Their hundred-odd hairline fills and three strokes cost
    // more than the rest of a repaint together, so each is kept as an image
    // keyed by what it draws, and the back layer is put together from them.
    // A dimmed curve's image is one stroke over transparency: laid over the
    // back layer it gives the very pixels the stroke gives drawn there,
    // which keeps a drag's frames the same as a full repaint.
    struct Plot {
        double pw = -1;
        double ph = -1;
        // No real device has a ratio of 0, so a layer that was never drawn cannot match a plot.
        qreal dpr = 0;
        bool operator==(const Plot&) const = default;
    };
    // The grid with the bands ahead of the active one painted in. While the midtones are dragged
    // it holds the shadows band; while the shadows are dragged, the bare grid.
    struct GridLayer {
        Plot plot;
        QList<GradeBand> bands;  // the ones drawn, all inactive
        QImage image;
    };
    // The samples themselves are the key, so a changed spline is noticed without any signal from
    // the curves.
    struct CurveLayer {
        Plot plot;
        CurveSamples samples;
        QImage image;
    };
    // The finished picture. The edited channel's entry in `dimmed` is empty, so switching channels
    // changes the key as soon as either one has a curve.
    struct BackLayer {
        Plot plot;
        QList<GradeBand> bands;
        std::optional<GradeHandle> active;
        std::array<CurveSamples, 4> dimmed;
        QImage image;
    };
    // One set for all painters. Two plots that differ in size or content replace each other's
    // images in turn: the pictures stay right, but each paint redraws.
    static GridLayer grid;
    static std::array<CurveLayer, 4> curves;
    static BackLayer back;

    std::array<CurveSamples, 4> dimmed;
    for (LutChannel c : kLutChannels)
        if (c != m_curves.channel())
            dimmed[std::size_t(c)] = curveSamples(c, pw, ph);
    // The pixel ratio is part of the key because a window moved to a screen of another scale needs
    // new images.
    const Plot plot{pw, ph, canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0};
    // The reference path reads and writes none of the statics, but has to keep the same drawing
    // order as the layered path below.
    if (!s_keepLayers) {
        QImage image = plotImage(pw, ph, plot.dpr);
        QPainter p(&image);
        beginPlot(p);
        paintGrid(p, pw, ph);
        paintBands(p, pw, ph);
        for (LutChannel c : {LutChannel::B, LutChannel::G, LutChannel::R, LutChannel::Y})
            strokeCurve(p, dimmed[std::size_t(c)], 2, withOpacity(lutChannelColor(c), 0.5));
        p.end();
        canvas.drawImage(QPointF(-kMargin, -kMargin), image);
        return;
    }
    // Nothing behind the edited curve has changed, as when only that curve moves. The sizes are
    // compared first because sameBands would miss a band removed from the end.
    if (back.plot == plot && back.active == activeHandle && back.bands.size() == bands.size()
        && sameBands(back.bands, bands, bands.size()) && back.dimmed == dimmed) {
        // The canvas origin is the plot's corner, while the image begins one margin further up and
        // left.
        canvas.drawImage(QPointF(-kMargin, -kMargin), back.image);
        return;
    }

    // The bands from the active one on are drawn over the kept grid; those
    // before it are in the grid's image.
    const qsizetype kept = activeHandle ? std::min<qsizetype>(int(*activeHandle) / 3, bands.size()) : bands.size();
    // A handle's number divided by 3 gives its band: midBlendLeft is 4, so band 1 is active,
    // `kept` is 1 and only band 0 belongs in this image. A layer holding more bands than `kept`
    // has to be redrawn too, which the size check catches.
    if (grid.plot != plot || grid.bands.size() != kept || !sameBands(grid.bands, bands, kept)) {
        QImage image = plotImage(pw, ph, plot.dpr);
        QPainter p(&image);
        beginPlot(p);
        paintGrid(p, pw, ph);
        // A second painter with only the leading bands and no active handle draws them in their
        // inactive look.
        LUTPainter before(m_curves);
        before.bands = bands.mid(0, kept);
        before.paintBands(p, pw, ph);
        // The painter still points at `image`, so it has to finish before the image is moved into
        // the layer.
        p.end();
        grid = {plot, bands.mid(0, kept), std::move(image)};
    }
    for (LutChannel c : kLutChannels) {
        CurveLayer& layer = curves[std::size_t(c)];
        const CurveSamples& samples = dimmed[std::size_t(c)];
        // A skipped channel keeps its old image. The edited one can thus be dimmed again later
        // without a redraw if its samples still match.
        if (samples.empty() || (layer.plot == plot && layer.samples == samples))
            continue;
        QImage image = plotImage(pw, ph, plot.dpr);
        QPainter p(&image);
        beginPlot(p);
        strokeCurve(p, samples, 2, withOpacity(lutChannelColor(c), 0.5));
        p.end();
        layer = {plot, samples, std::move(image)};
    }

    // The back layer's storage is reused; the grid is copied in as it is.
    if (back.image.size() != grid.image.size() || back.image.devicePixelRatio() != plot.dpr)
        back.image = plotImage(pw, ph, plot.dpr);
    QPainter p(&back.image);
    // Source mode overwrites the old pixels, transparent ones included; normal blending would let
    // the previous picture show through the reused image.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(0, 0), grid.image);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    {
        // The bands need the plot's origin, but the curve images below are laid on from the
        // image's corner, so the offset is undone afterwards.
        p.save();
        beginPlot(p);
        LUTPainter after(m_curves);
        after.bands = bands.mid(kept);
        // This painter numbers its bands from 0 again, so the handle moves down by 3 for each band
        // left out: midCenter (3) with one band kept becomes 0.
        if (activeHandle)
            after.activeHandle = GradeHandle(int(*activeHandle) - int(kept) * 3);
        after.paintBands(p, pw, ph);
        p.restore();
    }
    // Half-transparent strokes mix differently where they cross if their order changes, so this
    // matches the reference path. The check for empty samples matters, as such a channel's image
    // may be out of date.
    for (LutChannel c : {LutChannel::B, LutChannel::G, LutChannel::R, LutChannel::Y}) {
        if (!dimmed[std::size_t(c)].empty())
            p.drawImage(QPointF(0, 0), curves[std::size_t(c)].image);
    }
    p.end();
    // The key has to describe exactly what was just painted, since the next paint trusts it
    // without looking at the image.
    back.plot = plot;
    back.bands = bands;
    back.active = activeHandle;
    back.dimmed = std::move(dimmed);
    canvas.drawImage(QPointF(-kMargin, -kMargin), back.image);
}

// Band i owns the handles 3i to 3i + 2: centre, left blend, right blend. Later bands are drawn
// over earlier ones.
void LUTPainter::paintBands(QPainter& canvas, double pw, double ph) const
{
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const GradeBand& band = bands[i];
        const auto handle = [i](int k) { return GradeHandle(int(i) * 3 + k); };
        // Any of the three handles brightens the whole band; only the flag being held becomes
        // fully opaque.
        const bool bandActive = activeHandle && int(*activeHandle) / 3 == int(i);
        const QColor color = withOpacity(band.color, bandActive ? 0.95 : 0.5);
        const double c = std::clamp(band.level, 0.0, 1.0);
        const double l = std::clamp(band.level - band.blend, 0.0, 1.0);
        const double r = std::clamp(band.level + band.blend, 0.0, 1.0);
        // A blend edge outside the plot is left out with its flag, not pushed to the border: level
        // 0.05 with blend 0.1 has no left edge, but a right one at 0.15.
        const bool showLeft = band.level - band.blend >= 0;
        const bool showRight = band.level + band.blend <= 1;

        canvas.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap));
        canvas.drawLine(QPointF(c * pw, 0), QPointF(c * pw, ph));
        if (showLeft)
            drawDottedLine(canvas, QPointF(l * pw, 0), QPointF(l * pw, ph), color);
        if (showRight)
            drawDottedLine(canvas, QPointF(r * pw, 0), QPointF(r * pw, ph), color);

        // The level goes to all three flags, so the blend flags show the band's grey and not that
        // of their own position.
        drawFlagHandle(canvas, QPointF(c * pw, ph), color, activeHandle == handle(0), band.level);
        if (showLeft)
            drawFlagHandle(canvas, QPointF(l * pw, ph), color, activeHandle == handle(1), band.level);
        if (showRight)
            drawFlagHandle(canvas, QPointF(r * pw, ph), color, activeHandle == handle(2), band.level);
    }
}

// Gives 101 points in plot pixels, both ends included, so the result changes with the plot's size
// as well as with the curve. Spline values outside 0 to 1 run along the plot's edge.
LUTPainter::CurveSamples LUTPainter::curveSamples(LutChannel channel, double pw, double ph) const
{
    CurveSamples samples;
    const auto& spline = m_curves.spline(channel);
    if (!spline)
        return samples;
    samples.reserve(kSamples + 1);
    for (int j = 0; j <= kSamples; ++j) {
        const double x = double(j) / kSamples;
        samples.push_back(toPlot(QPointF(x, std::clamp(spline->evaluate(x), 0.0, 1.0)), pw, ph));
    }
    return samples;
}

void LUTPainter::strokeCurve(QPainter& canvas, const CurveSamples& samples, double width, const QColor& color)
{
    if (samples.empty())
        return;
    // At 101 samples the joins are too small to see; round ones made
    // the stroker the most expensive part of a repaint.
    canvas.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    canvas.drawPolyline(samples.data(), int(samples.size()));
}

void LUTPainter::paintCurves(QPainter& canvas, double pw, double ph) const
{
    // The other channels are dimmed in the back layer, under this one.
    const LutChannel edited = m_curves.channel();
    // Sampled at each paint and never kept, since this is the curve that a dragged point reshapes.
    strokeCurve(canvas, curveSamples(edited, pw, ph), 4, lutChannelColor(edited));
}

void LUTPainter::paintPoints(QPainter& canvas, double pw, double ph) const
{
    const LutSlots& cells = m_curves.slotsOf(m_curves.channel());
    const std::optional<int> selected = m_curves.selected();
    const QPen ring(Qt::white, 1.5);
    for (int i = 0; i < kLutSlotCount; ++i) {
        // A negative x marks an unused slot. Slots are skipped, not renumbered, so `i` still
        // compares with the selected slot.
        if (cells[std::size_t(i)].x() < 0)
            continue;
        const QPointF at = toPlot(cells[std::size_t(i)], pw, ph);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(selected == i ? kSelectedPointColor : kPointColor);
        canvas.drawEllipse(at, 5, 5);
        canvas.setPen(ring);
        canvas.setBrush(Qt::NoBrush);
        canvas.drawEllipse(at, 5, 5);
    }
}

void LUTPainter::paintPosterize(QPainter& canvas, double e, double pw, double ph) const
{
    // Sorting a copy and adding 0 and 1 turns n thresholds into n + 1 regions, lowest first: 0.3
    // and 0.6 give 0 to 0.3, 0.3 to 0.6 and 0.6 to 1.
    QList<double> bounds = thresholds;
    std::sort(bounds.begin(), bounds.end());
    bounds.prepend(0.0);
    bounds.append(1.0);
    const double t = pw + 0.03 * e;
    const double columnWidth = 0.07 * e;

    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const QRectF rect(QPointF(t, (1 - bounds[i + 1]) * ph), QPointF(t + columnWidth, (1 - bounds[i]) * ph));
        // The colour and type lists may be shorter than the number of regions; the rest are plain
        // white.
        const QColor color = i < regionColors.size() ? rgb(regionColors[i]) : QColor(Qt::white);
        const int type = i < regionTypes.size() ? regionTypes[i] : 7;
        // Type 0 gets a checkerboard in place of its colour, 1 to 4 get stripes over it, and other
        // values show the colour alone.
        if (type != 0) {
            canvas.fillRect(rect, color);
            if (type >= 1 && type <= 4)
                drawZebra(canvas, rect, type, zebraWidth, zebraRepeat);
        } else {
            canvas.fillRect(rect, QColor(0x20, 0x20, 0x24));
            canvas.save();
            canvas.setClipRect(rect, Qt::IntersectClip);
            // A square is lighter where its column and row add up to an odd number: x = 12 and y =
            // 6 give 2 + 1, so it is filled. Squares that reach past the region are clipped.
            const QColor square(0x34, 0x34, 0x3A);
            for (double y = rect.top(); y < rect.bottom(); y += 6)
                for (double x = t; x < rect.right(); x += 6)
                    if ((int(std::trunc(x / 6)) + int(std::trunc(y / 6))) % 2 != 0)
                        canvas.fillRect(QRectF(x, y, 6, 6), square);
            canvas.restore();
        }
        // An unset highlight equals no index. Moving the frame in by 1 keeps its pen of width 2
        // inside the region.
        if (highlightedRegion == i) {
            canvas.setPen(QPen(Qt::white, 2));
            canvas.setBrush(Qt::NoBrush);
            canvas.drawRect(rect.adjusted(1, 1, -1, -1));
        }
    }
    canvas.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 0x55), 1));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRectF(t, 0, columnWidth, ph));

    canvas.setPen(QPen(withOpacity(Qt::white, 0.85), 1.2));
    for (double th : thresholds)
        canvas.drawLine(QPointF(t, (1 - th) * ph), QPointF(t + columnWidth, (1 - th) * ph));

    const QColor guide = withOpacity(Qt::white, 0.5);
    // A slot passes the same test as in PosterizeState::thresholds, here on the edited channel: in
    // use and strictly between 0 and 1.
    for (const QPointF& s : m_curves.slotsOf(m_curves.channel()))
        if (s.x() >= 0 && s.y() > 0 && s.y() < 1) {
            const QPointF at = toPlot(s, pw, ph);
            drawDottedHLine(canvas, guide, at.x(), t, at.y());
        }
}

void LUTPainter::drawZebra(QPainter& canvas, const QRectF& rect, int type, int width, int repeat)
{
    // The lower limit of 3 keeps the loops advancing when `repeat` is zero or negative, and leaves
    // room for a stripe of at least 1 with a gap of at least 1. Width 2 and repeat 10 give stripes
    // of 4.4 every 22 pixels.
    const double p = std::max(repeat * 2.2, 3.0);
    const double w = std::clamp(width * 2.2, 1.0, p - 1);
    const QColor stripe(0, 0, 0, 128);
    canvas.save();
    canvas.setClipRect(rect, Qt::IntersectClip);
    if (type == 3) {
        for (double y = rect.top(); y < rect.bottom(); y += p)
            canvas.fillRect(QRectF(rect.left(), y, rect.width(), w), stripe);
    } else if (type == 4) {
        for (double x = rect.left(); x < rect.right(); x += p)
            canvas.fillRect(QRectF(x, rect.top(), w, rect.height()), stripe);
    } else if (type == 1 || type == 2) {
        // Each line moves sideways by the region's height, which makes 45 degrees; type 1 leans
        // right going up, type 2 left. Starting one height before the region and ending one after
        // it fills the corners for both.
        const double d = rect.height();
        canvas.setPen(QPen(stripe, w, Qt::SolidLine, Qt::FlatCap));
        for (double x0 = rect.left() - d; x0 < rect.right() + d; x0 += p) {
            const double x1 = type == 1 ? x0 + d : x0 - d;
            canvas.drawLine(QPointF(x0, rect.bottom()), QPointF(x1, rect.top()));
        }
    }
    canvas.restore();
}

// The flag hangs from `tip` and ends 17 pixels below it, which fits the margin of 20 under the
// plot.
void LUTPainter::drawFlagHandle(QPainter& canvas, QPointF tip, QColor color, bool active, double level)
{
    const double x = tip.x();
    const double y = tip.y();
    QPainterPath outline;
    outline.moveTo(x, y);
    outline.lineTo(x - 4.5, y + 9);
    outline.lineTo(x - 4.5, y + 17);
    outline.lineTo(x + 4.5, y + 17);
    outline.lineTo(x + 4.5, y + 9);
    outline.closeSubpath();
    QColor fill = color;
    if (active)
        fill.setAlpha(255);
    canvas.fillPath(outline, fill);
    // The level as a grey: 0.75 becomes 191.
    const int g = int(std::lround(std::clamp(level, 0.0, 1.0) * 255));
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor(g, g, g));
    canvas.drawRoundedRect(QRectF(x - 3.24, y + 9.464, 6.48, 6.48), 0.3, 0.3);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(withOpacity(fill, 0.2), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    canvas.drawPath(outline);
}

} // namespace velto
