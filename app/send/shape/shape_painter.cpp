#include "app/send/shape/shape_painter.h"

#include "app/controls/layout/grid_tokens.h"
#include "app/controls/text/text_style.h"
#include "app/controls/common/paint_helpers.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEngine>
#include <QPolygonF>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace velto {
namespace {

// How far a caption can reach past the right and bottom of a small box.
constexpr double kLabelReach = 32;

QPen pen(const QColor& c, double width)
{
    QPen p(c, width);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

bool isFinite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

QPolygonF closed(const Quad& q)
{
    return QPolygonF({q[0], q[1], q[2], q[3]});
}

// The colour a colour-field point is shown in.
QColor pointColour(double hue)
{
    double h = std::fmod(hue, 360.0);
    if (h < 0)
        h += 360;
    return QColor::fromHsvF(float(h / 360), 0.85f, 1.0f);
}

// The diagonal hatch: lines 10 px apart from (x, 0) to (x + fh, fh) for
// x = −fh, −fh + 10, …, as one tiled brush instead of a clip and a hundred
// lines.
QBrush hatchBrush(const QPainter& p, double fh)
{
    constexpr int kStep = 10;
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The tile depends on the pixel ratio alone; it is drawn once per ratio.
    static QImage tile;
    if (tile.isNull() || tile.devicePixelRatio() != dpr) {
        const int side = int(std::lround(kStep * dpr));
        QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter tp(&drawn);
            tp.setRenderHint(QPainter::Antialiasing);
            tp.scale(dpr, dpr);
            tp.setPen(pen(withAlpha(ShapePainter::kAccent, 0.1), 1));
            // The neighbouring copies complete the line's ends at the corners.
            for (int k = -1; k <= 1; ++k)
                tp.drawLine(QPointF(k * kStep, 0), QPointF(k * kStep + kStep, kStep));
        }
        drawn.setDevicePixelRatio(dpr);
        tile = std::move(drawn);
    }
    QBrush brush(tile);
    const double shift = std::fmod(-fh, double(kStep));
    brush.setTransform(QTransform::fromTranslate(shift, 0));
    return brush;
}

// What a cached picture was drawn from, as bytes: two pictures with the
// same key are the same pixels.
class LayerKey {
public:
    LayerKey& operator<<(double v) { return raw(&v, sizeof v); }
    LayerKey& operator<<(int v) { return raw(&v, sizeof v); }
    LayerKey& operator<<(bool v) { return *this << int(v); }
    LayerKey& operator<<(QPointF v) { return *this << v.x() << v.y(); }
    LayerKey& operator<<(QSizeF v) { return *this << v.width() << v.height(); }
    LayerKey& operator<<(const QRectF& v) { return *this << v.topLeft() << v.size(); }
    LayerKey& operator<<(const QString& v)
    {
        *this << int(v.size());
        return raw(v.constData(), size_t(v.size()) * sizeof(QChar));
    }
    template <class T, size_t N>
    LayerKey& operator<<(const std::array<T, N>& v)
    {
        for (const T& x : v)
            *this << x;
        return *this;
    }
    LayerKey& operator<<(const QList<QPointF>& v)
    {
        *this << int(v.size());
        return raw(v.constData(), size_t(v.size()) * sizeof(QPointF));
    }
    LayerKey& operator<<(const std::vector<int>& v)
    {
        *this << int(v.size());
        return raw(v.data(), v.size() * sizeof(int));
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    LayerKey& raw(const void* data, size_t n)
    {
        m_bytes.append(static_cast<const char*>(data), qsizetype(n));
        return *this;
    }
    QByteArray m_bytes;
};

// A few pictures kept by key, the oldest replaced first. Canvases of
// several sends share it; the key says everything a picture shows.
template <int N>
class LayerCache {
public:
    const QImage* find(const QByteArray& key)
    {
        for (Slot& slot : m_slots) {
            if (!slot.image.isNull() && slot.key == key) {
                slot.used = ++m_clock;
                return &slot.image;
            }
        }
        return nullptr;
    }
    const QImage& keep(QByteArray key, QImage image)
    {
        Slot* oldest = &m_slots[0];
        for (Slot& slot : m_slots) {
            if (slot.used < oldest->used)
                oldest = &slot;
        }
        *oldest = Slot{std::move(key), std::move(image), ++m_clock};
        return oldest->image;
    }

private:
    struct Slot {
        QByteArray key;
        QImage image;
        quint64 used = 0;
    };
    std::array<Slot, N> m_slots;
    quint64 m_clock = 0;
};

// The canvas behind everything that moves: bands, frame, guide grid and
// picture area, or the colour field's cells.
LayerCache<2>& backLayers()
{
    static LayerCache<2> cache;
    return cache;
}

// The groups drawn dimmed, each as its composited image.
LayerCache<4>& groupLayers()
{
    static LayerCache<4> cache;
    return cache;
}

// Device-pixel columns or rows that a fill edge crosses part way: their
// pixels mix with whatever lay under the canvas, so they are never taken
// from a picture drawn over transparency.
QVarLengthArray<int, 4> partialLines(std::initializer_list<double> edges, double dpr)
{
    QVarLengthArray<int, 4> lines;
    for (double e : edges) {
        const double device = e * dpr;
        const double whole = std::floor(device);
        if (device != whole && !lines.contains(int(whole)))
            lines.append(int(whole));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The spans between the partial lines, each [begin, end).
QVarLengthArray<std::pair<int, int>, 5> spansBetween(const QVarLengthArray<int, 4>& lines, int extent)
{
    QVarLengthArray<std::pair<int, int>, 5> spans;
    int begin = 0;
    for (int line : lines) {
        if (line > begin)
            spans.append({begin, std::min(line, extent)});
        begin = line + 1;
    }
    if (begin < extent)
        spans.append({begin, extent});
    return spans;
}

void fillDisc(QPainter& p, QPointF c, double r, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, r, r);
}

void strokeRing(QPainter& p, QPointF c, double r, const QColor& colour, double width)
{
    p.setPen(pen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

// A text or sprite region's box: a faint wash of its colour under its
// outline, which thickens while the pointer is over it.
void paintRegionBox(QPainter& p, const QRectF& rect, const QColor& c, bool hot, float washAlpha)
{
    QColor fill = c;
    fill.setAlphaF(washAlpha);
    p.fillRect(rect, fill);
    p.setPen(pen(c, hot ? 2 : 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
}

// Qt's raster engine hands a blend of about a hundred spans or more to its
// thread pool and waits for it there; a large antialiased fill makes several
// spans a row. Drawn into views of this many device rows, each blend stays
// on the painting thread, and the rasterizer visits the view's rows alone.
constexpr int kBandRows = 16;

} // namespace

// Where the moving part goes: straight onto the canvas, or into a picture of
// the device pixels it covers, whose top-left is `at` on the canvas.
class ShapeMovingTarget {
public:
    explicit ShapeMovingTarget(QPainter& canvas) : m_canvas(&canvas) {}
    ShapeMovingTarget(QImage& picture, QPoint at) : m_picture(&picture), m_at(at) {}

    // Qt's thin-line stroker starts a line where the device cuts it, so a
    // thin line sees the whole picture to land on the pixels it has on the
    // canvas.
    template <class Draw>
    void whole(Draw draw) const
    {
        if (m_canvas) {
            m_canvas->save();
            draw(*m_canvas);
            m_canvas->restore();
            return;
        }
        QPainter ip(m_picture);
        ip.translate(-QPointF(m_at) / m_picture->devicePixelRatio());
        draw(ip);
    }
    // Fills and strokes wider than a device pixel cover the same pixels
    // however the device is cut, so they are drawn a band at a time.
    template <class Draw>
    void banded(double penWidth, Draw draw) const
    {
        const double dpr = m_picture ? m_picture->devicePixelRatio() : 1.0;
        if (m_canvas || penWidth * dpr <= 1) {
            whole(draw);
            return;
        }
        for (int top = 0; top < m_picture->height(); top += kBandRows) {
            const int rows = std::min(kBandRows, m_picture->height() - top);
            QImage band(m_picture->scanLine(top), m_picture->width(), rows, m_picture->bytesPerLine(),
                        m_picture->format());
            band.setDevicePixelRatio(dpr);
            QPainter bp(&band);
            bp.translate(-QPointF(m_at.x(), m_at.y() + top) / dpr);
            draw(bp);
        }
    }

private:
    QPainter* m_canvas = nullptr;
    QImage* m_picture = nullptr;
    QPoint m_at;
};

ShapePainter::ShapePainter(ShapeCanvasState& state, QString hover, SelectionView selection,
                           const ColorFieldPicture* colorField)
    : m_state(state), m_hover(std::move(hover)), m_selection(selection), m_colorField(colorField)
{
}

bool ShapePainter::s_keepLayers = true;

void ShapePainter::setKeepsLayersForTesting(bool keep)
{
    s_keepLayers = keep;
    backLayers() = {};
    groupLayers() = {};
}

QRectF ShapePainter::fitFrame(QSizeF size)
{
    const double w = std::max(0.0, size.width());
    const double h = std::max(0.0, size.height());
    double fh = w * 9 / 16;
    double fw = w;
    if (h < fh) {
        fh = h;
        fw = h * 16 / 9;
    }
    return {QPointF((w - fw) / 2, (h - fh) / 2), QSizeF(fw, fh)};
}

template <class Draw>
void ShapePainter::inLayer(QPainter& p, const QRectF& bounds, double opacity, const QByteArray& key, Draw draw) const
{
    if (opacity >= 1) {
        draw(p);
        return;
    }
    if (!s_keepLayers)
        groupLayers() = {};
    // Overlapping shapes of one group must not show through each other, so
    // the group is drawn opaque first and composited once, over just the
    // part of the canvas it covers. The image is kept by what it shows: a
    // dimmed group does not move while another is dragged.
    const QRectF canvas(-m_state.frameOrigin, m_canvasSize);
    // Only the part on the canvas becomes pixels, so the rectangle rounded
    // to whole pixels always fits in int however far the bounds reach.
    if (!isFinite(bounds) || !isFinite(canvas))
        return;
    const QRectF area = bounds.intersected(canvas).toAlignedRect();
    if (area.isEmpty())
        return;
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    LayerKey full;
    full << area << dpr;
    const QByteArray groupKey = full.bytes() + key;
    const QImage* kept = groupLayers().find(groupKey);
    if (!kept) {
        QImage layer((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        if (layer.isNull())
            return;
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::Antialiasing);
            lp.translate(-area.topLeft());
            draw(lp);
        }
        kept = &groupLayers().keep(groupKey, std::move(layer));
    }
    p.save();
    p.setOpacity(opacity);
    p.drawImage(area.topLeft(), *kept);
    p.restore();
}

void ShapePainter::paintBack(QPainter& p, QSizeF size, const QRectF& frame, const ShapeGeo& geo) const
{
    paintStill(p, size, frame);
    paintMoving(p, geo);
}

void ShapePainter::paintStill(QPainter& p, QSizeF size, const QRectF& frame) const
{
    const double fw = frame.width();
    const double fh = frame.height();

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The frame covers the middle, so only the bands around it are filled.
    const QColor background = QColor::fromRgba(kBackground);
    p.fillRect(QRectF(0, 0, size.width(), frame.top()), background);
    p.fillRect(QRectF(0, frame.bottom(), size.width(), size.height() - frame.bottom()), background);
    p.fillRect(QRectF(0, frame.top(), frame.left(), fh), background);
    p.fillRect(QRectF(frame.right(), frame.top(), size.width() - frame.right(), fh), background);
    p.translate(m_state.frameOrigin);
    p.fillRect(QRectF(0, 0, fw, fh), QColor::fromRgba(kFrame));

    QVarLengthArray<QLineF, 24> grid;
    for (int i = 1; i <= 15; ++i)
        grid.append(QLineF(i * fw / 16, 0, i * fw / 16, fh));
    for (int i = 1; i <= 8; ++i)
        grid.append(QLineF(0, i * fh / 9, fw, i * fh / 9));
    p.setPen(pen(withAlpha(0xFFFFFFFF, 0.05), 1));
    p.drawLines(grid.constData(), int(grid.size()));
    p.setPen(pen(withAlpha(0xFFFFFFFF, 0.18), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0, 0, fw, fh).adjusted(1, 1, -1, -1));
    p.restore();
}

void ShapePainter::paintMoving(QPainter& p, const ShapeGeo& geo) const
{
    paintMoving(ShapeMovingTarget(p), geo);
}

void ShapePainter::paintMoving(const ShapeMovingTarget& target, const ShapeGeo& geo) const
{
    const QPointF origin = m_state.frameOrigin;
    target.banded(1, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(origin);
        p.setPen(pen(withAlpha(0xFFFFFFFF, 0.18), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(closed(geo.quad));
    });
    if (m_state.mode == ShapeCanvasMode::colorField) {
        target.whole([&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(origin);
            paintUcCells(p, m_state.frameSize);
        });
        return;
    }
    paintPictureArea(target, geo);
}

bool ShapePainter::paintMovingInPicture(QPainter& p, const ShapeGeo& geo, double dpr) const
{
    // The canvas's pixels so far, as the raster engine holds them: the
    // image it paints on, where the canvas's device pixel (0, 0) is `offset`.
    const QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QImage& target = *static_cast<const QImage*>(device);
    if (target.format() != QImage::Format_ARGB32_Premultiplied && target.format() != QImage::Format_RGB32)
        return false;
    const QTransform toDevice = p.deviceTransform();
    const QPoint offset(int(toDevice.dx()), int(toDevice.dy()));

    // Everything the moving part draws, in canvas device pixels, with room
    // for its widest pen and its antialiasing.
    QPolygonF points = closed(geo.quad) << closed(geo.crop);
    if (m_state.lutPoints) {
        for (const QPointF& q : *m_state.lutPoints)
            points << QPointF(q.x() * m_state.frameSize.width(), q.y() * m_state.frameSize.height());
    }
    const QRectF logical = points.boundingRect().translated(m_state.frameOrigin);
    const QRectF bounds(logical.topLeft() * dpr, logical.size() * dpr);
    const double room = 2 * dpr + 2;
    if (!isFinite(bounds) || bounds.width() > 8192 || bounds.height() > 8192)
        return false;
    const QRect area = bounds.adjusted(-room, -room, room, room).toAlignedRect();
    // A line the canvas cuts is drawn on the canvas itself: Qt's thin-line
    // stroker starts a line where the device cuts it.
    const QRect canvas(QPoint(0, 0), QSize(int(std::ceil(m_canvasSize.width() * dpr)),
                                           int(std::ceil(m_canvasSize.height() * dpr))));
    if (!canvas.contains(area) || !target.rect().contains(area.translated(offset)))
        return false;

    // A copy of those pixels, in the engine's own format, drawn over as the
    // canvas would be and copied back. Its memory is kept for the next frame.
    static QImage store;
    if (store.format() != target.format() || store.width() < area.width() || store.height() < area.height())
        store = QImage(std::max(store.width(), area.width()), std::max(store.height(), area.height()),
                       target.format());
    if (store.isNull())
        return false;
    QImage picture(store.bits(), area.width(), area.height(), store.bytesPerLine(), target.format());
    picture.setDevicePixelRatio(dpr);
    const qsizetype rowBytes = qsizetype(area.width()) * 4;
    for (int y = 0; y < area.height(); ++y) {
        std::memcpy(picture.scanLine(y),
                    target.constScanLine(offset.y() + area.top() + y) + qsizetype(offset.x() + area.left()) * 4,
                    size_t(rowBytes));
    }
    paintMoving(ShapeMovingTarget(picture, area.topLeft()), geo);
    // In device pixels, so that the copy is one to one.
    p.save();
    p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(area), picture, QRectF(0, 0, area.width(), area.height()));
    p.restore();
    return true;
}

void ShapePainter::paintCachedBack(QPainter& p, QSizeF size, const QRectF& frame, const ShapeGeo& geo) const
{
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Pixels are taken from the picture only where a whole device pixel is
    // drawn from a logical position: ratios that are powers of two.
    const QTransform device = p.deviceTransform();
    const bool exact = (dpr == 1 || dpr == 2 || dpr == 4) && device.type() <= QTransform::TxScale
                       && device.m11() == dpr && device.m22() == dpr && device.dx() == std::round(device.dx())
                       && device.dy() == std::round(device.dy());
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (!s_keepLayers || !exact || pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192) {
        paintBack(p, size, frame, geo);
        return;
    }

    // Everything but the partly covered lines is opaque in the picture and
    // comes from it as it is; the partly covered lines are drawn here, over
    // what lies under the canvas, as a full paint draws them. Only the
    // fills, the grid and the frame's outline are drawn there that way.
    const QVarLengthArray<int, 4> columns = partialLines({frame.left(), frame.right(), size.width()}, dpr);
    const QVarLengthArray<int, 4> rows = partialLines({frame.top(), frame.bottom(), size.height()}, dpr);
    const auto logical = [dpr](int x, int y, int w, int h) { return QRectF(x / dpr, y / dpr, w / dpr, h / dpr); };
    QVarLengthArray<QRectF, 8> strips;
    for (int row : rows) {
        if (row < pixels.height())
            strips.append(logical(0, row, pixels.width(), 1));
    }
    for (int column : columns) {
        if (column >= pixels.width())
            continue;
        for (const auto& [top, bottom] : spansBetween(rows, pixels.height()))
            strips.append(logical(column, top, 1, bottom - top));
    }
    // The colour field's cells stay while its points are dragged, so they
    // are kept with the frame; they reach every partly covered line.
    const bool cells = m_state.mode == ShapeCanvasMode::colorField;
    if (cells && !strips.isEmpty()) {
        paintBack(p, size, frame, geo);
        return;
    }

    // Elsewhere the picture holds only what no device value moves: the
    // shape's outline and picture area change with every position, scale
    // or crop and are drawn over it each time.
    LayerKey key;
    key << size << dpr << frame << cells;
    if (cells) {
        const ColorFieldPicture* f = m_colorField;
        key << geo.quad << bool(f);
        if (f)
            key << f->gainR << f->gainG << f->gainB;
    }
    const QImage* back = backLayers().find(key.bytes());
    if (!back) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            paintBack(p, size, frame, geo);
            return;
        }
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter ip(&image);
            if (cells)
                paintBack(ip, size, frame, geo);
            else
                paintStill(ip, size, frame);
        }
        back = &backLayers().keep(key.bytes(), std::move(image));
    }

    for (const auto& [top, bottom] : spansBetween(rows, pixels.height())) {
        for (const auto& [left, right] : spansBetween(columns, pixels.width())) {
            p.drawImage(logical(left, top, right - left, bottom - top), *back,
                        QRectF(left, top, right - left, bottom - top));
        }
    }
    for (const QRectF& strip : strips) {
        p.save();
        p.setClipRect(strip, Qt::IntersectClip);
        paintStill(p, size, frame);
        p.restore();
    }
    if (!cells && !paintMovingInPicture(p, geo, dpr))
        paintMoving(p, geo);
}

void ShapePainter::paint(QPainter& p, QSizeF size, double margin)
{
    const double m = std::isfinite(margin) ? std::max(0.0, margin) : 0.0;
    const QSizeF inner(std::max(0.0, size.width() - 2 * m), std::max(0.0, size.height() - 2 * m));
    const QRectF frame = fitFrame(inner).translated(m, m);
    m_canvasSize = size;
    m_state.frameSize = frame.size();
    m_state.frameOrigin = frame.topLeft();
    const ShapeGeo geo = m_state.geo();
    paintCachedBack(p, size, frame, geo);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(m_state.frameOrigin);
    if (m_state.mode == ShapeCanvasMode::colorField) {
        paintUcPoints(p, m_state.frameSize);
        p.restore();
        return;
    }

    const auto opacityIn = [this](ShapeCanvasMode mode) { return m_state.mode == mode ? 1.0 : kDimmed; };
    // What each group can cover: its points or boxes, grown by the largest
    // handle or, for boxes, by their captions.
    QRectF handles = QPolygonF({geo.quad[0], geo.quad[1], geo.quad[2], geo.quad[3], geo.rotHandle, geo.lensCenter})
                         .boundingRect();
    for (const QPointF& point : geo.mesh)
        handles |= QRectF(point, QSizeF(0, 0));
    const double handlesOpacity = opacityIn(ShapeCanvasMode::transform);
    LayerKey handlesKey;
    if (handlesOpacity < 1) {
        handlesKey << m_hover << geo.quad << geo.crop << geo.edgeMids << geo.mesh << geo.rotHandle << geo.lensCenter
                   << m_state.meshSize << m_state.warpToolActive() << m_state.full();
    }
    inLayer(p, handles.adjusted(-16, -16, 16, 16), handlesOpacity, handlesKey.bytes(),
            [&](QPainter& lp) { paintHandles(lp, geo); });
    QRectF texts;
    LayerKey textKey;
    for (int i = 0; i < kTextRegions; ++i) {
        if (m_state.hasText(i)) {
            texts |= m_state.textRect(i);
            textKey << i << m_state.textRect(i) << m_state.textStrings[i] << textHot(i);
        }
    }
    if (!texts.isNull())
        inLayer(p, texts.adjusted(-2, -2, kLabelReach, kLabelReach), opacityIn(ShapeCanvasMode::text),
                textKey.bytes(), [&](QPainter& lp) { paintText(lp); });
    QRectF sprites;
    LayerKey spriteKey;
    for (const auto& [region, box] : m_state.spriteBoxes.entries()) {
        sprites |= m_state.spriteRect(box);
        spriteKey << region << m_state.spriteRect(box) << spriteHot(region) << spriteName(box);
    }
    if (!sprites.isNull())
        inLayer(p, sprites.adjusted(-2, -2, kLabelReach, kLabelReach), opacityIn(ShapeCanvasMode::sprites),
                spriteKey.bytes(), [&](QPainter& lp) { paintSprites(lp); });
    p.restore();
}

bool ShapePainter::textHot(int i) const
{
    return m_state.activeHandle == QStringLiteral("t%1").arg(i)
           || (m_selection.sel == ShapeSel::text && m_selection.index == i + 1);
}

bool ShapePainter::spriteHot(int region) const
{
    return m_state.activeHandle == QStringLiteral("sp%1").arg(region)
           || (m_selection.sel == ShapeSel::sprite && m_selection.index == region);
}

QString ShapePainter::spriteName(const SpriteBox& box) const
{
    const auto info = m_state.spriteInfo.constFind(box.entry);
    return info != m_state.spriteInfo.constEnd() ? info->name : QStringLiteral("sprite %1").arg(box.entry);
}

void ShapePainter::paintPictureArea(const ShapeMovingTarget& target, const ShapeGeo& geo) const
{
    const double fw = m_state.frameSize.width();
    const double fh = m_state.frameSize.height();
    const int n = m_state.lutSize;
    const bool table = m_state.lutPoints && n > 1 && m_state.lutPoints->size() >= qsizetype(n) * n;
    const auto P = [&](int c, int r) {
        const QPointF q = (*m_state.lutPoints)[r * n + c];
        return QPointF(q.x() * fw, q.y() * fh);
    };

    QPolygonF outline;
    if (table) {
        for (int c = 0; c < n; ++c)
            outline << P(c, 0);
        for (int r = 1; r < n; ++r)
            outline << P(n - 1, r);
        for (int c = n - 2; c >= 0; --c)
            outline << P(c, n - 1);
        for (int r = n - 2; r >= 1; --r)
            outline << P(0, r);
    } else {
        outline = closed(geo.crop);
    }
    QPainterPath area;
    area.addPolygon(outline);
    area.closeSubpath();
    const QPointF origin = m_state.frameOrigin;
    const auto begin = [origin](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(origin);
    };
    // A fill has no pen: any width above a device pixel bands it.
    constexpr double kFill = 2;
    target.banded(kFill, [&](QPainter& p) {
        begin(p);
        p.fillPath(area, withAlpha(kAccent, 0.06));
    });
    target.banded(kFill, [&](QPainter& p) {
        begin(p);
        p.fillPath(area, hatchBrush(p, fh));
    });

    if (!m_state.warpToolActive()) {
        target.whole([&](QPainter& p) {
            begin(p);
            if (table) {
                p.setPen(pen(withAlpha(kAccent, 0.2), 0.75));
                for (int r = 0; r < n; ++r) {
                    for (int c = 0; c < n; ++c) {
                        if (c < n - 1)
                            p.drawLine(P(c, r), P(c + 1, r));
                        if (r < n - 1)
                            p.drawLine(P(c, r), P(c, r + 1));
                    }
                }
            } else {
                const Quad& q = geo.crop;
                p.setPen(pen(withAlpha(kAccent, 0.22), 0.75));
                for (double t : {1.0 / 3, 2.0 / 3}) {
                    p.drawLine(q[0] + (q[1] - q[0]) * t, q[3] + (q[2] - q[3]) * t);
                    p.drawLine(q[0] + (q[3] - q[0]) * t, q[1] + (q[2] - q[1]) * t);
                }
            }
        });
    }
    target.banded(1.5, [&](QPainter& p) {
        begin(p);
        p.setPen(pen(QColor::fromRgba(kAccent), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(area);
    });
}

void ShapePainter::paintHandles(QPainter& p, const ShapeGeo& geo) const
{
    const double g = m_state.warpToolActive() ? 0.5 : 1.0;
    const QColor white(Qt::white);

    for (int i = 0; i < 4; ++i) {
        const bool hot = m_hover == QStringLiteral("s%1").arg(i);
        fillDisc(p, geo.quad[i], hot ? 8 : 6, hot ? white : withAlpha(kCorner, g));
    }
    for (int i = 0; i < 4; ++i) {
        const bool hot = m_hover == QStringLiteral("e%1").arg(i);
        const QPointF along = geo.crop[(i + 1) % 4] - geo.crop[i];
        const double degrees = std::atan2(along.y(), along.x()) * 180 / std::numbers::pi;
        const QSizeF box = hot ? QSizeF(20, 7) : QSizeF(16, 6);
        p.save();
        p.translate(geo.edgeMids[i]);
        p.rotate(degrees);
        p.setPen(Qt::NoPen);
        p.setBrush(hot ? white : withAlpha(kAccent, g));
        p.drawRoundedRect(QRectF(QPointF(-box.width() / 2, -box.height() / 2), box), 2, 2);
        p.restore();
    }

    if (!geo.mesh.isEmpty()) {
        const int n = std::min(m_state.meshSize, kMaxMeshSize);
        QVarLengthArray<QLineF, 2 * kMeshCapacity> lines;
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                const QPointF at = geo.mesh[r * n + c];
                if (c < n - 1)
                    lines.append(QLineF(at, geo.mesh[r * n + c + 1]));
                if (r < n - 1)
                    lines.append(QLineF(at, geo.mesh[(r + 1) * n + c]));
            }
        }
        p.setPen(pen(withAlpha(kMesh, 0.55), 1));
        p.drawLines(lines.constData(), int(lines.size()));
        // All plain dots in one fill; the highlighted one on top.
        bool named = false;
        const int hot = m_hover.startsWith(QLatin1Char('w')) ? m_hover.mid(1).toInt(&named) : -1;
        QPainterPath dots;
        for (int k = 0; k < geo.mesh.size(); ++k) {
            if (!named || k != hot)
                dots.addEllipse(geo.mesh[k], 4, 4);
        }
        p.fillPath(dots, QColor::fromRgba(kMesh));
        if (named && hot >= 0 && hot < geo.mesh.size())
            fillDisc(p, geo.mesh[hot], 6, white);
    }

    if (!m_state.full())
        return;
    const bool lensHot = m_hover == QLatin1String("lens");
    strokeRing(p, geo.lensCenter, lensHot ? 13 : 11, lensHot ? white : QColor::fromRgba(kLens), 2);
    fillDisc(p, geo.lensCenter, 3.5, QColor::fromRgba(kLens));

    const bool rotHot = m_hover == QLatin1String("rot");
    const QColor rotColour = rotHot ? white : QColor::fromRgba(kAccent);
    const double radius = rotHot ? 7 : 5;
    p.setPen(pen(QColor::fromRgba(kAccent), 1.5));
    p.drawLine((geo.quad[0] + geo.quad[1]) / 2, geo.rotHandle);
    strokeRing(p, geo.rotHandle, radius, rotColour, 1.5);
    fillDisc(p, geo.rotHandle, radius, QColor::fromRgba(kFrame));
}

void ShapePainter::paintText(QPainter& p) const
{
    for (int i = 0; i < kTextRegions; ++i) {
        if (!m_state.hasText(i))
            continue;
        const QRectF rect = m_state.textRect(i);
        const bool hot = textHot(i);
        const QColor c = hot ? QColor(Qt::white) : QColor::fromRgba(kTextBox);
        paintRegionBox(p, rect, c, hot, 0.1f);
        const QString first = m_state.textStrings[i].section(QLatin1Char('\n'), 0, 0);
        paintBoxLabel(p, rect, QStringLiteral("T%1  %2").arg(i + 1).arg(first), c);
    }
}

void ShapePainter::paintSprites(QPainter& p) const
{
    for (const auto& [region, box] : m_state.spriteBoxes.entries()) {
        const QRectF rect = m_state.spriteRect(box);
        const bool hot = spriteHot(region);
        const QColor c = hot ? QColor(Qt::white) : QColor::fromRgba(kSpriteBox);
        paintRegionBox(p, rect, c, hot, 0.08f);
        QColor diagonal = c;
        diagonal.setAlphaF(0.35f);
        p.setPen(pen(diagonal, 1));
        p.drawLine(rect.topLeft(), rect.bottomRight());
        p.drawLine(rect.topRight(), rect.bottomLeft());
        paintBoxLabel(p, rect, QStringLiteral("R%1  %2").arg(region).arg(spriteName(box)), c);
    }
}

void ShapePainter::paintUcCells(QPainter& p, QSizeF frame) const
{
    const ColorFieldPicture* f = m_colorField;
    if (!f)
        return;
    const double fw = frame.width();
    const double fh = frame.height();
    constexpr int kCells = ColorFieldPicture::kCells;
    if (f->gainR.size() >= size_t(kCells) && f->gainG.size() >= size_t(kCells) && f->gainB.size() >= size_t(kCells)) {
        const double cw = fw / ColorFieldPicture::kColumns;
        const double ch = fh / ColorFieldPicture::kRows;
        const auto channel = [](int gain, double scale) {
            return int(std::clamp(std::round(std::clamp(gain, 0, 1023) * scale / 1023), 0.0, 255.0));
        };
        // One pixel per cell, scaled up without smoothing: the same even
        // cells as a fill each, without seams, in a single draw.
        QImage cells(ColorFieldPicture::kColumns, ColorFieldPicture::kRows, QImage::Format_RGB32);
        for (int row = 0; row < ColorFieldPicture::kRows; ++row) {
            auto* line = reinterpret_cast<QRgb*>(cells.scanLine(row));
            for (int col = 0; col < ColorFieldPicture::kColumns; ++col) {
                const int k = row * ColorFieldPicture::kColumns + col;
                line[col] = qRgb(channel(f->gainR[k], 200), channel(f->gainG[k], 204), channel(f->gainB[k], 210));
            }
        }
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRectF(0, 0, fw, fh), cells);
        p.restore();
        p.setPen(pen(withAlpha(0xFF000000, 0.1), 0.75));
        for (int col = 1; col < ColorFieldPicture::kColumns; ++col)
            p.drawLine(QPointF(col * cw, 0), QPointF(col * cw, fh));
        for (int row = 1; row < ColorFieldPicture::kRows; ++row)
            p.drawLine(QPointF(0, row * ch), QPointF(fw, row * ch));
        p.setPen(pen(withAlpha(0xFFFFFFFF, 0.18), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0, 0, fw, fh));
    }
}

void ShapePainter::paintUcPoints(QPainter& p, QSizeF frame) const
{
    const ColorFieldPicture* f = m_colorField;
    if (!f)
        return;
    const double fw = frame.width();
    const double fh = frame.height();
    for (int i = 0; i < f->points.size(); ++i) {
        const ColorFieldPicture::Point& pt = f->points[i];
        const QPointF at(pt.x * fw, pt.y * fh);
        const QColor colour = pointColour(pt.hue);
        const bool selected = f->selected == i;
        if (selected) {
            QColor reach = colour;
            reach.setAlphaF(0.6f);
            p.setPen(pen(reach, 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(at, pt.falloff * fw * 9 / 16, pt.falloff * fh);
        }
        const double r = selected ? 8 : 6;
        fillDisc(p, at, r, colour);
        strokeRing(p, at, r, selected ? QColor(Qt::white) : withAlpha(0xFF000000, 0.6), 2);
        fillDisc(p, at, 2, withAlpha(0xFF000000, 0.6));
    }
}

void paintBoxLabel(QPainter& p, const QRectF& rect, const QString& text, const QColor& colour)
{
    TextStyle style;
    style.family = GridTokens::kFamily;
    style.size = 11;
    style.weight = 700;
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const double width = std::max(rect.width() - 4, 24.0);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(rect.topLeft() + QPointF(3, 2), QSizeF(width, metrics.height())),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    p.restore();
}

} // namespace velto
