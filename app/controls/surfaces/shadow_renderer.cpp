#include "app/controls/surfaces/shadow_renderer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

namespace velto {
namespace {

int quantise(qreal v)
{
    return int(std::lround(std::clamp(v, 0.0, 1.0e6) * 64.0));
}

// Box widths whose three passes approximate a Gaussian of sigma.
std::array<int, 3> boxesForGauss(qreal sigma)
{
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const qreal mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? wl : wu;
    return sizes;
}

// The steps of a running box sum over one line of `len` values, zero
// outside: at each, whether a value enters the window (added first) and
// whether one leaves it (taken away after).
template <typename Line>
void boxLine(int len, int r, Line&& line)
{
    // A value enters while i + r < len and one leaves once i > r; between
    // the two bounds either both hold or neither does.
    const int entersUntil = std::max(0, len - r);
    const int leavesFrom = std::min(len, r + 1);
    const int a = std::min(entersUntil, leavesFrom), b = std::max(entersUntil, leavesFrom);
    for (int i = 0; i < a; ++i)
        line(i, std::true_type{}, std::false_type{});
    if (entersUntil > leavesFrom) {
        for (int i = a; i < b; ++i)
            line(i, std::true_type{}, std::true_type{});
    } else {
        for (int i = a; i < b; ++i)
            line(i, std::false_type{}, std::false_type{});
    }
    for (int i = b; i < len; ++i)
        line(i, std::false_type{}, std::true_type{});
}

// One box pass along each row.
void boxPassRows(const float* src, float* dst, int w, int h, int r)
{
    const float scale = 1.0f / float(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        const float* in = src + size_t(y) * w;
        float* out = dst + size_t(y) * w;
        float acc = 0;
        for (int i = 0; i < std::min(r, w); ++i)
            acc += in[i];
        boxLine(w, r, [&](int i, auto enters, auto leaves) {
            if constexpr (decltype(enters)::value)
                acc += in[i + r];
            if constexpr (decltype(leaves)::value)
                acc -= in[i - r - 1];
            out[i] = acc * scale;
        });
    }
}

// `op` on n values of each row, four at a time where it can: each value
// gets the same single operation, whichever way it is grouped, and the
// compiler may put a group in one vector register.
template <typename Op>
void eachOfRow(int n, Op&& op)
{
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        op(x);
        op(x + 1);
        op(x + 2);
        op(x + 3);
    }
    for (; x < n; ++x)
        op(x);
}

// One box pass down each column, every column at once a row at a time: the
// same sums per column as walking each alone.
void boxPassColumns(const float* src, float* dst, int w, int h, int r, std::vector<float>& acc)
{
    const float scale = 1.0f / float(2 * r + 1);
    acc.assign(size_t(w), 0.0f);
    float* sum = acc.data();
    for (int i = 0; i < std::min(r, h); ++i) {
        const float* in = src + size_t(i) * w;
        eachOfRow(w, [&](int x) { sum[x] += in[x]; });
    }
    boxLine(h, r, [&](int i, auto enters, auto leaves) {
        if constexpr (decltype(enters)::value) {
            const float* in = src + size_t(i + r) * w;
            eachOfRow(w, [&](int x) { sum[x] += in[x]; });
        }
        if constexpr (decltype(leaves)::value) {
            const float* in = src + size_t(i - r - 1) * w;
            eachOfRow(w, [&](int x) { sum[x] -= in[x]; });
        }
        float* out = dst + size_t(i) * w;
        eachOfRow(w, [&](int x) { out[x] = sum[x] * scale; });
    });
}

QImage colorise(const QImage& alpha, QRgb color)
{
    QImage out(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    const int a = qAlpha(color), r = qRed(color), g = qGreen(color), b = qBlue(color);
    // Each of the 256 mask levels gives one pixel.
    std::array<QRgb, 256> level{};
    for (int v = 0; v < 256; ++v) {
        const int m = v * a; // 0..65025
        auto mul = [m](int c) { return (c * m + 32512) / 65025; };
        level[size_t(v)] = qRgba(mul(r), mul(g), mul(b), (m + 127) / 255);
    }
    const int w = alpha.width();
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* in = alpha.constScanLine(y);
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            px[x] = level[in[x]];
    }
    return out;
}

// The largest side of a blurred mask, in device pixels.
constexpr int kMaxMaskSide = 8192;

// Whether `r` grown by `pad` on each side is a mask no larger than the
// largest side, at coordinates well inside int.
bool fitsMask(const QRectF& r, int pad)
{
    constexpr double kFar = 1 << 24;
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width())
        && std::isfinite(r.height()) && std::abs(r.left()) < kFar && std::abs(r.top()) < kFar
        && r.width() + 2 * pad + 2 <= kMaxMaskSide && r.height() + 2 * pad + 2 <= kMaxMaskSide;
}

qreal transformScale(const QTransform& t)
{
    return std::sqrt(std::abs(t.determinant()));
}

} // namespace

ShadowRenderer& ShadowRenderer::instance()
{
    static ShadowRenderer renderer;
    return renderer;
}

void ShadowRenderer::clear()
{
    m_slices.clear();
    m_blurred.clear();
}

void ShadowRenderer::blurAlpha(QImage& alpha8, qreal sigmaPixels)
{
    if (!(sigmaPixels >= 0.3) || alpha8.isNull() || alpha8.format() != QImage::Format_Alpha8)
        return;
    const int w = alpha8.width(), h = alpha8.height();
    std::vector<float> a(size_t(w) * h), b(size_t(w) * h), sums;
    for (int y = 0; y < h; ++y) {
        const uchar* line = alpha8.constScanLine(y);
        for (int x = 0; x < w; ++x)
            a[size_t(y) * w + x] = line[x];
    }
    for (int size : boxesForGauss(sigmaPixels)) {
        const int r = (size - 1) / 2;
        if (r <= 0)
            continue;
        boxPassRows(a.data(), b.data(), w, h, r);
        boxPassColumns(b.data(), a.data(), w, h, r, sums);
    }
    for (int y = 0; y < h; ++y) {
        uchar* line = alpha8.scanLine(y);
        const float* in = a.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            // Rounds half away from zero, as lround does, for every value
            // that is not clamped: a float plus a half is exact in double.
            const double t = double(in[x]) + 0.5;
            line[x] = t < 1 ? 0 : t >= 255 ? 255 : uchar(t);
        }
    }
}

const ShadowRenderer::Slices& ShadowRenderer::slices(const Key& key)
{
    if (const Slices* held = m_slices.find(key))
        return *held;

    const qreal dpr = key.dpr / 64.0;
    const qreal sigmaDev = key.sigma / 64.0 * dpr;
    const qreal radiusDev = key.radius / 64.0 * dpr;
    Slices s;
    s.pad = int(std::ceil(3.0 * sigmaDev));
    QSize rectSize;
    if (key.width == 0) {
        // Beyond margin from the image edge, every row and column is the
        // straight edge's profile, so the middle pixel stretches exactly.
        s.margin = int(std::ceil(radiusDev)) + 2 * s.pad;
        const int side = 2 * s.margin + 1 - 2 * s.pad;
        rectSize = QSize(side, side);
    } else {
        rectSize = QSize(std::max(1, int(std::lround(key.width / 64.0 * dpr))),
                         std::max(1, int(std::lround(key.height / 64.0 * dpr))));
    }
    QImage mask(rectSize + QSize(2 * s.pad, 2 * s.pad), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const qreal r = std::min({radiusDev, rectSize.width() / 2.0, rectSize.height() / 2.0});
        p.drawRoundedRect(QRectF(QPointF(s.pad, s.pad), QSizeF(rectSize)), r, r);
    }
    blurAlpha(mask, sigmaDev);
    s.image = colorise(mask, key.color);

    return m_slices.insert(key, std::move(s));
}

void ShadowRenderer::drawBoxShadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow,
                                   bool boxIsOpaque)
{
    if (shadow.color.alpha() == 0 || box.isEmpty())
        return;
    const QRectF rect = box.translated(shadow.offset)
                            .adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const qreal r = std::clamp(radius + shadow.spread, 0.0, std::min(rect.width(), rect.height()) / 2.0);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;

    Key key;
    key.radius = quantise(r);
    key.sigma = quantise(shadow.sigma());
    key.dpr = quantise(dpr);
    key.color = shadow.color.rgba();
    const Slices* s = &slices(key);
    const qreal pad = s->pad / dpr;
    const qreal margin = s->margin / dpr;
    const QRectF outer = rect.adjusted(-pad, -pad, pad, pad);
    if (outer.width() < 2 * margin + 1 / dpr || outer.height() < 2 * margin + 1 / dpr) {
        // Too small to slice: a mask of exactly this size.
        key.width = quantise(rect.width());
        key.height = quantise(rect.height());
        painter.drawImage(outer, slices(key).image);
        return;
    }

    const int m = s->margin;
    const int n = s->image.width(); // square: 2m + 1
    const qreal x0 = outer.left(), x1 = outer.left() + margin, x2 = outer.right() - margin;
    const qreal y0 = outer.top(), y1 = outer.top() + margin, y2 = outer.bottom() - margin;
    const QImage& img = s->image;
    // corners
    painter.drawImage(QRectF(x0, y0, margin, margin), img, QRectF(0, 0, m, m));
    painter.drawImage(QRectF(x2, y0, margin, margin), img, QRectF(n - m, 0, m, m));
    painter.drawImage(QRectF(x0, y2, margin, margin), img, QRectF(0, n - m, m, m));
    painter.drawImage(QRectF(x2, y2, margin, margin), img, QRectF(n - m, n - m, m, m));
    // Edges: the middle pixel row or column stretched. Where an opaque box
    // covers the inner part of an edge, that part is not drawn at all.
    const qreal inner = std::clamp(radius, 0.0, std::min(box.width(), box.height()) / 2.0);
    const QRectF hidden = box.adjusted(inner, inner, -inner, -inner);
    const bool spanX = boxIsOpaque && x1 >= hidden.left() && x2 <= hidden.right();
    const bool spanY = boxIsOpaque && y1 >= hidden.top() && y2 <= hidden.bottom();
    const qreal k = m / margin; // device pixels per logical unit in the slices
    {
        const qreal t = spanX ? std::clamp(hidden.top() - y0, 0.0, margin) : margin;
        painter.drawImage(QRectF(x1, y0, x2 - x1, t), img, QRectF(m, 0, 1, t * k));
        const qreal skip = spanX ? std::clamp(hidden.bottom() - y2, 0.0, margin) : 0.0;
        painter.drawImage(QRectF(x1, y2 + skip, x2 - x1, margin - skip), img,
                          QRectF(m, n - m + skip * k, 1, (margin - skip) * k));
    }
    {
        const qreal t = spanY ? std::clamp(hidden.left() - x0, 0.0, margin) : margin;
        painter.drawImage(QRectF(x0, y1, t, y2 - y1), img, QRectF(0, m, t * k, 1));
        const qreal skip = spanY ? std::clamp(hidden.right() - x2, 0.0, margin) : 0.0;
        painter.drawImage(QRectF(x2 + skip, y1, margin - skip, y2 - y1), img,
                          QRectF(n - m + skip * k, m, (margin - skip) * k, 1));
    }
    // the solid middle, unless the box hides it
    const QRectF middle(QPointF(x1, y1), QPointF(x2, y2));
    if (!(boxIsOpaque && hidden.contains(middle)))
        painter.fillRect(middle, shadow.color);
}

void ShadowRenderer::drawBoxShadows(QPainter& painter, const QRectF& box, qreal radius,
                                    const QList<BoxShadow>& shadows, bool boxIsOpaque)
{
    for (const BoxShadow& s : shadows)
        drawBoxShadow(painter, box, radius, s, boxIsOpaque);
}

QMarginsF ShadowRenderer::extent(const QList<BoxShadow>& shadows)
{
    QMarginsF m;
    for (const BoxShadow& s : shadows) {
        const qreal reach = 3.0 * s.sigma() + s.spread + 1.0;
        m.setLeft(std::max(m.left(), reach - s.offset.x()));
        m.setRight(std::max(m.right(), reach + s.offset.x()));
        m.setTop(std::max(m.top(), reach - s.offset.y()));
        m.setBottom(std::max(m.bottom(), reach + s.offset.y()));
    }
    return m;
}

namespace {

// A blurred path's mask in device pixels: the path there, and the whole
// pixels the blur can reach.
struct BlurredPathMask {
    QPainterPath shape;
    QRect bounds;
    qreal sigma = 0;
};

std::optional<BlurredPathMask> blurredPathMask(const QPainter& painter, const QPainterPath& path, const QPen& pen,
                                               qreal sigma)
{
    QPainterPath shape = path;
    if (pen.style() != Qt::NoPen) {
        QPainterPathStroker stroker(pen);
        shape = stroker.createStroke(path);
    }
    const QTransform device = painter.deviceTransform();
    BlurredPathMask m;
    m.shape = device.map(shape);
    m.sigma = sigma * transformScale(device);
    // The mask is checked for its size while still in reals: a path from an
    // absurd value would overflow the whole-pixel rectangle.
    if (!(m.sigma >= 0 && m.sigma <= kMaxMaskSide))
        return std::nullopt;
    const int pad = int(std::ceil(3.0 * m.sigma)) + 1;
    const QRectF reach = m.shape.boundingRect();
    if (!fitsMask(reach, pad))
        return std::nullopt;
    m.bounds = reach.toAlignedRect().adjusted(-pad, -pad, pad, pad);
    if (m.bounds.isEmpty())
        return std::nullopt;
    return m;
}

QImage blurredPathImage(const BlurredPathMask& m, const QColor& color)
{
    QImage mask(m.bounds.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.translate(-m.bounds.topLeft());
        p.drawPath(m.shape);
    }
    ShadowRenderer::blurAlpha(mask, m.sigma);
    return colorise(mask, color.rgba());
}

} // namespace

void ShadowRenderer::drawBlurredPath(QPainter& painter, const QPainterPath& path, const QPen& pen,
                                     const QColor& color, qreal sigma)
{
    if (const auto m = blurredPathMask(painter, path, pen, sigma))
        drawDeviceImage(painter, blurredPathImage(*m, color), m->bounds.topLeft());
}

void ShadowRenderer::drawCachedBlurredPath(QPainter& painter, const QPainterPath& path, const QColor& color,
                                           qreal sigma)
{
    const auto m = blurredPathMask(painter, path, QPen(Qt::NoPen), sigma);
    if (!m)
        return;
    BlurredPathKey key;
    key.width = m->bounds.width();
    key.height = m->bounds.height();
    key.sigma = m->sigma;
    key.color = color.rgba();
    // The coordinates the mask's painter rasterises, so that an equal key
    // is an equal picture.
    const QPointF origin = m->bounds.topLeft();
    key.shape.reserve(3 * m->shape.elementCount() + 1);
    key.shape << qreal(m->shape.fillRule());
    for (int i = 0; i < m->shape.elementCount(); ++i) {
        const QPainterPath::Element e = m->shape.elementAt(i);
        key.shape << qreal(e.type) << e.x - origin.x() << e.y - origin.y();
    }
    const QImage& image = m_blurred.findOrMake(key, [&] { return blurredPathImage(*m, color); });
    drawDeviceImage(painter, image, origin);
}

void ShadowRenderer::drawDeviceImage(QPainter& painter, const QImage& image, const QPointF& devicePos)
{
    // The device transform is the world transform followed by whatever
    // scaling the device adds; undo both, then move to the position.
    bool invertible = false;
    const QTransform toWorld = painter.deviceTransform().inverted(&invertible);
    if (!invertible)
        return;
    QImage plain = image;
    plain.setDevicePixelRatio(1.0);
    painter.save();
    painter.setWorldTransform(QTransform::fromTranslate(devicePos.x(), devicePos.y()) * toWorld
                              * painter.worldTransform());
    painter.drawImage(QPointF(0, 0), plain);
    painter.restore();
}

} // namespace velto
