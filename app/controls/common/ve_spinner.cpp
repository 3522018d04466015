/*
 * Paints an emblem with a light running along three routes, and animates it in a widget. The
 * routes are lists of lines and arcs; extract() cuts a leading fraction from them, and phases()
 * turns one progress number into the fractions to cut and the fade. Painting is split into a base
 * that does not depend on progress and a light that does, so VeSpinner can keep the base as an
 * image and draw the light afresh over it. Progress is read from a clock rather than counted in
 * ticks, so late repaints do not slow the light.
 */
#include "app/controls/common/ve_spinner.h"

#include "app/controls/surfaces/shadow_renderer.h"
#include "app/controls/common/paint_helpers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velto {
namespace {

// A route piece: a straight run, or an arc about `center` from angle `from`
// sweeping `sweep` (radians, screen coordinates with y down).
struct Piece {
    bool arc = false;
    // A straight run reads only `a` and `b`, an arc only the fields below them.
    QPointF a, b;
    QPointF center;
    qreal radius = 10, from = 0, sweep = 0;

    qreal length() const { return arc ? std::abs(sweep) * radius : QLineF(a, b).length(); }
    QPointF start() const { return arc ? center + radius * QPointF(std::cos(from), std::sin(from)) : a; }
    // The path must already stand at start(): lineTo() and arcTo() draw on from the current point,
    // so pieces that do not meet would leave stray strokes.
    void append(QPainterPath& path, qreal fraction) const
    {
        if (!arc) {
            path.lineTo(a + (b - a) * fraction);
            return;
        }
        // QPainterPath angles are in degrees, counter-clockwise on screen.
        const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
        constexpr qreal deg = 180.0 / std::numbers::pi;
        path.arcTo(box, -from * deg, -sweep * fraction * deg);
    }
};

using Contour = std::vector<Piece>;

Piece line(QPointF a, QPointF b)
{
    return {false, a, b, {}, 0, 0, 0};
}

Piece arc(QPointF c, qreal fromDeg, qreal sweepDeg)
{
    constexpr qreal rad = std::numbers::pi / 180.0;
    return {true, {}, {}, c, 10, fromDeg * rad, sweepDeg * rad};
}

// Runs left from (85, 5), round a corner and down to (45, 35), about 65.7 long (30 + 15.7 + 20).
// Both branches start at that end point, so the light passes on to them without a gap.
const Contour& mainContour()
{
    static const Contour c{line({85, 5}, {55, 5}), arc({55, 15}, -90, -90), line({45, 15}, {45, 35})};
    return c;
}

const Contour& leftContour()
{
    static const Contour c{arc({35, 35}, 0, 90), line({35, 45}, {15, 45}), arc({15, 35}, 90, 90)};
    return c;
}

const Contour& rightContour()
{
    static const Contour c{arc({55, 35}, 180, -90), line({55, 45}, {75, 45}), arc({75, 35}, 90, -90)};
    return c;
}

// The first fraction t of a contour's length, added to `path`.
void extract(QPainterPath& path, const Contour& contour, qreal t)
{
    // Written as a negation so that NaN is turned away along with zero and below. The path then
    // stays empty, and paintLight() skips it.
    if (!(t > 0))
        return;
    t = std::min(t, 1.0);
    qreal total = 0;
    for (const Piece& p : contour)
        total += p.length();
    qreal left = t * total;
    path.moveTo(contour.front().start());
    for (const Piece& p : contour) {
        const qreal len = p.length();
        if (left <= 0)
            break;
        // Half of the main route is 32.85: the first line takes its 30 whole, the remaining 2.85
        // cover 0.18 of the arc, and `left` drops below zero. The check on `len` avoids dividing
        // by zero.
        p.append(path, len > 0 ? std::min(1.0, left / len) : 1.0);
        left -= len;
    }
}

QPainterPath route(const Contour& contour, qreal fraction)
{
    QPainterPath path;
    extract(path, contour, fraction);
    return path;
}

} // namespace

VeMarkPainter::VeMarkPainter(qreal progress, const QColor& color, qreal strokeWidth)
    : m_progress(progress)
    , m_color(color)
    , m_strokeWidth(strokeWidth)
{
}

// The first 0.8 of a cycle moves the head, the rest fades the light. At 0.4 the head is 0.5, so
// the main route is 0.76 lit and the branches dark; at 0.7 the head is 0.875, the main route full
// and the branches 0.63 lit; at 0.9 all is lit and the fade is 0.5.
VeMarkPainter::Phases VeMarkPainter::phases(qreal p)
{
    Phases ph{};
    if (p > 0.8) {
        ph.head = 1;
        ph.fade = std::clamp(1 - (p - 0.8) / 0.2, 0.0, 1.0);
    } else {
        // NaN fails the comparison above and lands here, where it counts as the start of the
        // cycle.
        ph.head = std::isfinite(p) ? std::max(0.0, p / 0.8) : 0.0;
        ph.fade = 1;
    }
    ph.mainFraction = std::clamp(ph.head / kMainShare, 0.0, 1.0);
    ph.branchFraction = ph.head > kMainShare ? std::clamp((ph.head - kMainShare) / (1 - kMainShare), 0.0, 1.0) : 0.0;
    return ph;
}

QPainterPath VeMarkPainter::mainRoute(qreal fraction)
{
    return route(mainContour(), fraction);
}

QPainterPath VeMarkPainter::leftBranch(qreal fraction)
{
    return route(leftContour(), fraction);
}

QPainterPath VeMarkPainter::rightBranch(qreal fraction)
{
    return route(rightContour(), fraction);
}

// Each extract() begins with its own moveTo(), so the routes are separate subpaths and no stroke
// joins the end of one to the start of the next.
QPainterPath VeMarkPainter::fullRoute()
{
    QPainterPath path;
    extract(path, mainContour(), 1);
    extract(path, leftContour(), 1);
    extract(path, rightContour(), 1);
    return path;
}

void VeMarkPainter::paint(QPainter& painter, const QSizeF& size) const
{
    paintBase(painter, size);
    paintLight(painter, size);
}

void VeMarkPainter::paintBase(QPainter& painter, const QSizeF& size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the width sets the scale, so a size of other proportions does not distort the plate.
    const qreal k = size.width() / kWidth;
    painter.scale(k, k);

    const QRectF plate(0, 0, kWidth, kHeight);
    // Alignment (-0.3, -0.6); the radius is a fraction of the shorter side.
    QRadialGradient fill(plate.center() + QPointF(-0.3 * kWidth / 2, -0.6 * kHeight / 2), 1.2 * kHeight);
    fill.setColorAt(0, QColor::fromRgba(0xFF48484B));
    fill.setColorAt(0.6, QColor::fromRgba(0xFF3A3A3D));
    fill.setColorAt(1, QColor::fromRgba(0xFF313134));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(plate, 12, 12);

    QLinearGradient rim(plate.topLeft(), plate.bottomLeft());
    rim.setColorAt(0, QColor::fromRgba(0x33FFFFFF));
    rim.setColorAt(0.45, QColor::fromRgba(0x00FFFFFF));
    rim.setColorAt(1, QColor::fromRgba(0x22000000));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(rim), 1.2));
    // Inset by half the pen's 1.2, with the radius cut by the same 0.6, so the outer edge of the
    // stroke follows the edge of the plate.
    painter.drawRoundedRect(plate.adjusted(0.6, 0.6, -0.6, -0.6), 11.4, 11.4);

    // The routes span 5 to 85 across and 5 to 45 down, so this shift centres them with 10 to spare
    // on each side. paintLight() must shift by the same amount for the light to lie in the groove.
    painter.translate(5, 5);
    const QPainterPath groove = fullRoute();
    painter.strokePath(groove, roundPen(QColor::fromRgba(0xFF2C2C30), 8.5));
    // Two blurred copies, a dark one moved up and left and a lighter one moved down and right,
    // shade the groove's edges. The narrower stroke below covers their middle, so it has to come
    // last.
    painter.save();
    painter.translate(-0.7, -0.7);
    ShadowRenderer::drawBlurredPath(painter, groove, roundPen(Qt::black, 8.5), withAlpha(0x000000, 0.55), 1.1);
    painter.restore();
    painter.save();
    painter.translate(0.8, 0.8);
    ShadowRenderer::drawBlurredPath(painter, groove, roundPen(Qt::black, 8.5), withAlpha(0x5C5C61, 0.65), 1.1);
    painter.restore();
    painter.strokePath(groove, roundPen(QColor::fromRgba(0xFF242427), 5.3));
    painter.restore();
}

void VeMarkPainter::paintLight(QPainter& painter, const QSizeF& size) const
{
    const Phases ph = phases(m_progress);
    if (ph.fade <= 0 || ph.head <= 0)
        return;
    const qreal k = size.width() / kWidth;

    // Leaves its scale and shift on the painter it is given, so a caller must restore that painter
    // or discard it.
    auto draw = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(k, k);
        p.translate(5, 5);
        QColor glow = m_color;
        glow.setAlphaF(0.45f);
        auto lit = [&](const QPainterPath& path) {
            if (path.isEmpty())
                return;
            ShadowRenderer::drawBlurredPath(p, path, roundPen(Qt::black, 7.5), glow, 2.4);
            p.strokePath(path, roundPen(m_color, m_strokeWidth));
        };
        lit(mainRoute(ph.mainFraction));
        if (ph.head > kMainShare) {
            lit(leftBranch(ph.branchFraction));
            lit(rightBranch(ph.branchFraction));
        }
    };

    if (ph.fade >= 1) {
        painter.save();
        draw(painter);
        painter.restore();
        return;
    }
    // A fading emblem is composited as one layer, so overlapping strokes
    // fade together.
    const QTransform device = painter.deviceTransform();
    const QRect bounds = device.mapRect(QRectF(QPointF(0, 0), size)).toAlignedRect();
    // Keeps the layer within 256 MiB (8192 x 8192 at four bytes a pixel); a fading light larger
    // than that is not drawn.
    if (bounds.isEmpty() || bounds.width() > 8192 || bounds.height() > 8192)
        return;
    QImage layer(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.translate(-bounds.topLeft());
        // Combined with `true`, the device transform applies before the shift: a point goes to its
        // device position, then to its place relative to the layer's corner.
        lp.setWorldTransform(device, true);
        draw(lp);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * ph.fade);
    ShadowRenderer::drawDeviceImage(painter, layer, bounds.topLeft());
    painter.restore();
}

VeSpinner::VeSpinner(QWidget* parent)
    : VeSpinner(kSize, parent)
{
}

// A size that is NaN, infinite, zero or negative falls back to kSize. The clock starts here, not
// at the first show, and hiding does not stop it, so a spinner shown again joins the cycle
// wherever it has got to.
VeSpinner::VeSpinner(qreal size, QWidget* parent)
    : QWidget(parent)
    , m_size(std::isfinite(size) && size > 0 ? size : kSize)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_clock.start();
    m_ticker.setInterval(16);
    connect(&m_ticker, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// The remainder is taken first, so the result stays below 1: 1100 ms gives 0.5, and 2200 ms gives
// 0 again.
qreal VeSpinner::progress() const
{
    return qreal(m_clock.elapsed() % kPeriodMs) / kPeriodMs;
}

// Rounded up so that the emblem is not cut off: 84 x 50.4 becomes 84 x 51.
QSize VeSpinner::sizeHint() const
{
    return QSize(int(std::ceil(box().width())), int(std::ceil(box().height())));
}

// Repaints are requested only between this and hideEvent(), so a hidden spinner costs no ticks.
void VeSpinner::showEvent(QShowEvent*)
{
    m_ticker.start();
}

void VeSpinner::hideEvent(QHideEvent*)
{
    m_ticker.stop();
}

void VeSpinner::paintEvent(QPaintEvent*)
{
    const QSizeF box = this->box();
    const VeMarkPainter mark(progress());
    QPainter p(this);
    // The scale of what is painted on, not the screen's: a grab or a
    // rendering into a larger image keeps the plate sharp. Capped, so that
    // a huge zoom cannot make a huge cache.
    const qreal scale = p.deviceTransform().map(QLineF(0, 0, 1, 0)).length();
    const qreal dpr = std::isfinite(scale) ? std::clamp(scale, 1.0, 8.0) : 1.0;
    // The ratio is enough as a key, because m_size does not change after construction.
    const QImage& base = m_base.findOrMake(dpr, [&] {
        // toSize() rounds to the nearest pixel, so at ratio 1 a height of 50.4 gives 50; the extra
        // pixel holds the remainder.
        QImage image((box * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter bp(&image);
            mark.paintBase(bp, box);
        }
        return image;
    });
    p.drawImage(QPointF(0, 0), base);
    mark.paintLight(p, box);
}

} // namespace velto
