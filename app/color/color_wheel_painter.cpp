/*
 * Draws the colour wheel with a danger zone, the gamut outline and the moved column's dot. A pixel
 * offset divided by the radius and doubled gives plane coordinates, with y negated because the
 * plane points up; the layers line up only while they share this mapping. Each grid point becomes
 * a candidate matrix, whose condition number and required bias are reduced to one danger value
 * with its limit at 1. The wheel image comes from a shared cache, while the overlays are worked
 * out again on each paint.
 */
#include "app/color/color_wheel_painter.h"

#include "app/controls/common/palette.h"

#include "app/color/disk_raster.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace velto {
namespace {

using Vec3 = std::array<double, 3>;

constexpr double kTiny = 1e-10;
constexpr double kStep = 2; // danger grid step, px
constexpr int kMaxImageSide = 8192;

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 crossProduct(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

int channel8(double c) { return Rgb8::to8(std::clamp(c, 0.0, 1.0)); }

bool inCube(const Rgb& rgb)
{
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= 0 && c <= 1; });
}

// The columns of the candidate matrix, moved column in its place.
std::array<Vec3, 3> columnsWith(const Vec3& p, const Vec3& a, const Vec3& b, int movedIndex)
{
    switch (movedIndex) {
    case 0: return {p, a, b};
    case 1: return {a, p, b};
    default: return {a, b, p};
    }
}

// Where a contour crosses the edge between corner values v0 and v1, as a
// fraction from v0. Equal corners, and the NaN that infinite corners give,
// put the crossing in the middle.
double crossing(double v0, double v1)
{
    const double diff = v1 - v0;
    if (!(std::fabs(diff) >= kTiny))
        return 0.5;
    // With corners 0.9 and 1.4 this is 0.1 / 0.5 = 0.2, so the contour lies 0.4 px from the first
    // corner on the 2 px grid.
    const double t = (1 - v0) / diff;
    return std::isfinite(t) ? t : 0.5;
}

bool inside(double v) { return v >= 1; } // NaN is outside

// The worse of the two limits wins: kappa 12 gives 0.8, but a bias of 2.09 gives 1.1, so the point
// is in danger.
double dangerAt(const KappaPolynomial& kappa, double x, double y)
{
    const double k = std::sqrt(kappa.evaluateKappaSq(x, y)) / ColorWheelPainter::kDangerKappa;
    // Past twice the limit the bias cannot change the verdict; skip it.
    const double b = k < 2 ? kappa.biasAt(x, y) / ColorWheelPainter::kDangerBias : 0.0;
    // Tested first because std::max(k, b) returns k when b is NaN, which would hide a bias that
    // has no value.
    if (std::isnan(k) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    return std::max(k, b);
}

} // namespace

KappaPolynomial::KappaPolynomial(const Rgb& columnA, const Rgb& columnB, int movedIndex, double z)
    : m_a(columnA), m_b(columnB), m_movedIndex(movedIndex), m_z(z)
{
}

// The squared Frobenius norm of the matrix times that of its inverse. The identity gives 3 * 3 =
// 9, a kappa of 3, which is the least possible.
double KappaPolynomial::evaluateKappaSq(double x, double y) const
{
    const auto [c0, c1, c2] = columnsWith(wheelCoordsToRgb(x, y, m_z), m_a, m_b, m_movedIndex);
    const double norm = dot(c0, c0) + dot(c1, c1) + dot(c2, c2);
    const Vec3 r0 = crossProduct(c1, c2), r1 = crossProduct(c2, c0), r2 = crossProduct(c0, c1);
    const double det = dot(c0, r0);
    // Infinity makes a singular matrix count as danger. Dividing instead could give 0 / 0 for
    // parallel columns, a NaN that counts as outside.
    if (std::fabs(det) < kTiny)
        return std::numeric_limits<double>::infinity();
    // The cross products are the rows of det * M^-1.
    return norm * (dot(r0, r0) + dot(r1, r1) + dot(r2, r2)) / (det * det);
}

Matrix3x3 KappaPolynomial::matrixAt(double x, double y) const
{
    const auto cols = columnsWith(wheelCoordsToRgb(x, y, m_z), m_a, m_b, m_movedIndex);
    Matrix3x3 m;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m[row][col] = cols[col][row];
    return m;
}

double KappaPolynomial::biasAt(double x, double y) const { return computeRequiredAdcBias(matrixAt(x, y)); }

ColorWheelImageCache& ColorWheelImageCache::instance()
{
    static ColorWheelImageCache cache;
    return cache;
}

QImage ColorWheelImageCache::generate(int side, double z)
{
    // At side 1 the radius would be 0, and the colour mapping below divides by it.
    if (side < 2 || side > kMaxImageSide)
        return {};
    const double radius = side / 2.0 - 0.5;
    return rasterDisk(side, radius, [radius, z](double dx, double dy, double) {
        const Rgb rgb = wheelCoordsToRgb(dx / radius * 2, -dy / radius * 2, z);
        return std::array<int, 3>{channel8(rgb[0]), channel8(rgb[1]), channel8(rgb[2])};
    });
}

ColorWheelPainter::ColorWheelPainter(const Rgb& selectedRgb, const Rgb& columnA, const Rgb& columnB,
                                     int movedIndex, double z, bool showOverlays)
    : m_selected(selectedRgb)
    , m_a(columnA)
    , m_b(columnB)
    , m_movedIndex(movedIndex)
    , m_z(z)
    , m_showOverlays(showOverlays)
{
}

bool ColorWheelPainter::shouldRepaint(const ColorWheelPainter& old) const
{
    // Compared by value; a NaN z never equals itself and so always repaints.
    return m_selected != old.m_selected || m_a != old.m_a || m_b != old.m_b || !(m_z == old.m_z)
        || m_movedIndex != old.m_movedIndex || m_showOverlays != old.m_showOverlays;
}

double ColorWheelPainter::dangerValue(double x, double y) const
{
    return dangerAt(KappaPolynomial(m_a, m_b, m_movedIndex, m_z), x, y);
}

void ColorWheelPainter::paint(QPainter& painter, const QSizeF& area) const
{
    const double r = area.width() / 2;
    // Beyond the largest image there is nothing sensible to draw, and the
    // danger grid would grow without bound.
    if (!(r > 0) || !(2 * r <= kMaxImageSide))
        return;
    const QPointF centre(area.width() / 2, area.height() / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& wheel = ColorWheelImageCache::instance().image(int(std::lround(2 * r)), m_z);
    if (!wheel.isNull())
        painter.drawImage(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), wheel);
    if (m_showOverlays) {
        paintDangerZone(painter, centre, r);
        paintGamutBoundary(painter, centre, r);
    }
    paintIndicator(painter, centre, r);
    painter.restore();
}

void ColorWheelPainter::paintDangerZone(QPainter& painter, QPointF centre, double r) const
{
    // The grid starts 2 px outside the disk and must reach its far side: at r = 100 there are 102
    // points per axis, from -102 to 100. The contour pass reads up to index cells + 1, hence the
    // two extra points.
    const int cells = int(std::ceil(r));
    const int n = cells + 2;
    const KappaPolynomial kappa(m_a, m_b, m_movedIndex, m_z);
    auto offset = [r](int i) { return kStep * i - r - 2; };

    std::vector<double> values(size_t(n) * size_t(n));
    for (int j = 0; j < n; ++j) {
        const double y = -offset(j) / r * 2;
        for (int i = 0; i < n; ++i)
            values[size_t(j) * size_t(n) + size_t(i)] = dangerAt(kappa, offset(i) / r * 2, y);
    }
    auto value = [&](int i, int j) { return values[size_t(j) * size_t(n) + size_t(i)]; };

    painter.save();
    QPainterPath disk;
    disk.addEllipse(centre, r, r);
    painter.setClipPath(disk, Qt::IntersectClip);

    // Each danger point covers a 2.5 px square; neighbours in a row are
    // joined into one rectangle, which covers the same union.
    QPainterPath fill;
    // Rows are 2 px apart but their rectangles 2.5 px tall, so they overlap; an odd-even fill
    // would leave the overlaps empty.
    fill.setFillRule(Qt::WindingFill);
    // Compared with squared distances: points out to about 1.05 r still count, so danger just
    // beyond the rim fills the pixels inside it.
    const double reach = 1.1 * r * r;
    for (int j = 0; j < n; ++j) {
        const double py = offset(j);
        int runStart = -1;
        // The extra step at i = n is never marked, so it closes a run that reaches the last
        // column.
        for (int i = 0; i <= n; ++i) {
            const double px = i < n ? offset(i) : 0;
            const bool marked = i < n && value(i, j) >= 1 && px * px + py * py <= reach;
            if (marked && runStart < 0)
                runStart = i;
            if (!marked && runStart >= 0) {
                const double left = offset(runStart) - 1.25;
                // A run of columns 3 to 5 ends at i = 6 and is 2 * 2 + 2.5 = 6.5 px wide.
                fill.addRect(QRectF(centre.x() + left, centre.y() + py - 1.25,
                                    kStep * (i - 1 - runStart) + 2.5, 2.5));
                runStart = -1;
            }
        }
    }
    if (!fill.isEmpty()) {
        painter.fillPath(fill, QColor(255, 255, 255, 179));
        // The nested save keeps the clip to the fill for the hatching only; the contour drawn
        // later must not be cut by it.
        painter.save();
        painter.setClipPath(fill, Qt::IntersectClip);
        QColor hatch = QColor::fromRgba(palette::kErrorRed);
        hatch.setAlphaF(0.6f);
        painter.setPen(QPen(hatch, 1.5, Qt::SolidLine, Qt::FlatCap));
        const double cx = centre.x(), cy = centre.y();
        // Rising 45-degree lines, 6 px apart along x. The offset u runs a whole diameter either
        // way so that the square's corners are reached.
        for (double u = -2 * r; u < 2 * r; u += 6)
            painter.drawLine(QPointF(cx + u - r, cy + r), QPointF(cx + u + r, cy - r));
        painter.restore();
    }

    // Marching squares over the same grid; the contour is where the value is 1.
    QPainterPath contour;
    auto segment = [&contour](QPointF a, QPointF b) {
        contour.moveTo(a);
        contour.lineTo(b);
    };
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            const double tl = value(i, j), tr = value(i + 1, j), bl = value(i, j + 1), br = value(i + 1, j + 1);
            // One bit per corner in danger. Complementary cases cut the same edges and share a
            // branch, apart from the diagonal cases 6 and 9.
            const int cs = (inside(tl) ? 1 : 0) | (inside(tr) ? 2 : 0) | (inside(bl) ? 4 : 0) | (inside(br) ? 8 : 0);
            if (cs == 0 || cs == 15)
                continue;
            const double x0 = centre.x() - r - 2 + kStep * i;
            const double y0 = centre.y() - r - 2 + kStep * j;
            const QPointF top(x0 + kStep * crossing(tl, tr), y0);
            const QPointF bottom(x0 + kStep * crossing(bl, br), y0 + kStep);
            const QPointF left(x0, y0 + kStep * crossing(tl, bl));
            const QPointF right(x0 + kStep, y0 + kStep * crossing(tr, br));
            switch (cs) {
            case 1: case 14: segment(top, left); break;
            case 2: case 13: segment(top, right); break;
            case 3: case 12: segment(left, right); break;
            case 4: case 11: segment(left, bottom); break;
            case 5: case 10: segment(top, bottom); break;
            // Two opposite corners are in danger: the segments cut off the other two, so the
            // danger area stays joined through the middle of the cell.
            case 6: segment(top, left); segment(bottom, right); break;
            case 7: case 8: segment(bottom, right); break;
            case 9: segment(top, right); segment(left, bottom); break;
            default: break;
            }
        }
    }
    painter.strokePath(contour, QPen(QColor::fromRgba(0xFFD32F2F), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

void ColorWheelPainter::paintGamutBoundary(QPainter& painter, QPointF centre, double r) const
{
    QPainterPath outline;
    for (int step = 0; step * 0.05 < 2 * std::numbers::pi; ++step) {
        const double theta = step * 0.05;
        const double c = std::cos(theta), s = std::sin(theta);
        double lo = 0, hi = 1;
        // Bisects along the ray for the largest radius still in gamut. The cube is convex, so from
        // an in-gamut centre there is at most one crossing, and ten halvings place it within
        // 1/1024 of the radius. With z = -0.866 the centre is mid grey, and at theta 0 red reaches
        // 1 at 0.354 of the radius, 35 px at r = 100.
        for (int k = 0; k < 10; ++k) {
            const double mid = (lo + hi) / 2;
            if (inCube(wheelCoordsToRgb(2 * mid * c, 2 * mid * s, m_z)))
                lo = mid;
            else
                hi = mid;
        }
        const QPointF point(centre.x() + r * lo * c, centre.y() - r * lo * s);
        if (step == 0)
            outline.moveTo(point);
        else
            outline.lineTo(point);
    }
    outline.closeSubpath();
    painter.strokePath(outline, QPen(QColor::fromRgba(palette::kSoftGold), 2));
}

void ColorWheelPainter::paintIndicator(QPainter& painter, QPointF centre, double r) const
{
    const WheelCoords at = rgbToWheelCoords(m_selected);
    // Only x and y place the dot, even when the colour's own z differs from the painter's. Pure
    // red gives x = 0.707 and y = 0.408, so at r = 100 the dot is 35 px right of the centre and 20
    // px above it.
    const QPointF point(centre.x() + at.x / 2 * r, centre.y() - at.y / 2 * r);
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    const QColor color(channel8(m_selected[0]), channel8(m_selected[1]), channel8(m_selected[2]));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(point, 8, 8);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(palette::kMutedBorder), 2));
    painter.drawEllipse(point, 8, 8);
}

} // namespace velto
