/*
 * Keeps finished pictures of parts of the canvas between paints and puts them back pixel for
 * pixel. keptBackLayout tells whether the painter maps onto whole device pixels, keptBackPicture
 * and keptWashedPicture find or draw the still part, and drawBetweenLines lays it down. Lines that
 * a fill edge covers only in part are left out there; drawOverKept can draw them, reusing its
 * result while the pixels beneath stay the same. Dimmed groups have a cache of their own in
 * drawGroupLayer. The caches are function statics shared by all canvases, so a key must tell
 * everything that changes the pixels.
 */
#include "app/send/shape/shape_layer_cache.h"

#include "app/send/shape/shape_moving_target.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velto {

ShapeLayerCache<4>& shapeBackLayers()
{
    static ShapeLayerCache<4> cache;
    return cache;
}

ShapeLayerCache<4>& shapeGroupLayers()
{
    static ShapeLayerCache<4> cache;
    return cache;
}

ShapeStripLayers& shapeStripLayers()
{
    static ShapeStripLayers cache;
    return cache;
}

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

std::optional<KeptBackLayout> keptBackLayout(const QPainter& p, QSizeF size, const QRectF& frame)
{
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Pixels are taken from the picture only where a whole device pixel is
    // drawn from a logical position: ratios that are powers of two.
    const QTransform device = p.deviceTransform();
    const bool exact = (dpr == 1 || dpr == 2 || dpr == 4) && device.type() <= QTransform::TxScale
                       && device.m11() == dpr && device.m22() == dpr && device.dx() == std::round(device.dx())
                       && device.dy() == std::round(device.dy());
    // Rounded up so that a part pixel at the far edge is still counted: a width of 300.5 at ratio
    // 1 takes 301 pixels, and partialLines names column 300, the last, as partly covered.
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (!exact || pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192)
        return std::nullopt;

    KeptBackLayout layout{pixels, dpr, partialLines({frame.left(), frame.right(), size.width()}, dpr),
                          partialLines({frame.top(), frame.bottom(), size.height()}, dpr), {}};
    const auto logical = [dpr](int x, int y, int w, int h) { return QRectF(x / dpr, y / dpr, w / dpr, h / dpr); };
    for (int row : layout.rows) {
        if (row < pixels.height())
            layout.strips.append(logical(0, row, pixels.width(), 1));
    }
    // Columns are cut where the row strips cross them, so no pixel lies in two strips and a
    // translucent edge is blended once.
    for (int column : layout.columns) {
        if (column >= pixels.width())
            continue;
        for (const auto& [top, bottom] : spansBetween(layout.rows, pixels.height()))
            layout.strips.append(logical(column, top, 1, bottom - top));
    }
    return layout;
}

// The pointer leads into the shared cache, so a later insert can replace the picture behind it.
const QImage* keptBackPicture(const QByteArray& key, QSize pixels, double dpr,
                              const std::function<void(QPainter&)>& draw)
{
    if (const QImage* kept = shapeBackLayers().find(key))
        return kept;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return nullptr;
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        draw(ip);
    }
    return &shapeBackLayers().insert(key, std::move(image));
}

// Shares its cache with keptBackPicture, so `key` must differ from the one `still` is kept under;
// with the same key the lookup would return the picture without the wash.
const QImage* keptWashedPicture(const QByteArray& key, const QImage& still,
                                const std::function<void(QPainter&)>& fills)
{
    if (const QImage* kept = shapeBackLayers().find(key))
        return kept;
    QImage image = still.copy();
    if (image.isNull())
        return nullptr;
    const double dpr = still.devicePixelRatio();
    // In bands, as the moving part's fills are drawn, to stay off Qt's
    // thread pool.
    for (int top = 0; top < image.height(); top += kBandRows) {
        // The band wraps the image's own rows rather than copying them, so what `fills` paints
        // lands in `image` directly. `top` counts device rows while translate takes logical units,
        // hence the division by the ratio.
        QImage band(image.scanLine(top), image.width(), std::min(kBandRows, image.height() - top),
                    image.bytesPerLine(), image.format());
        band.setDevicePixelRatio(dpr);
        QPainter bp(&band);
        bp.translate(0, -top / dpr);
        fills(bp);
    }
    return &shapeBackLayers().insert(key, std::move(image));
}

void drawBetweenLines(QPainter& p, const QImage& picture, const QVarLengthArray<int, 4>& columns,
                      const QVarLengthArray<int, 4>& rows, const KeptCells& kept)
{
    const double dpr = picture.devicePixelRatio();
    // The picture is opaque between its partly covered lines, so a plain
    // copy gives the pixels a blend would.
    if (const std::optional<CanvasMemory> memory = CanvasMemory::of(p)) {
        for (const auto& [top, bottom] : spansBetween(rows, picture.height())) {
            for (const auto& [left, right] : spansBetween(columns, picture.width())) {
                kept.split(QRect(left, top, right - left, bottom - top), [&](const QRect& piece, bool cell) {
                    memory->copy(cell ? *kept.picture : picture, piece, piece.topLeft());
                });
            }
        }
        return;
    }
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // A band at a time: Qt's raster engine hands a larger copy to its thread
    // pool and waits for it there.
    for (const auto& [top, bottom] : spansBetween(rows, picture.height())) {
        for (int band = top; band < bottom; band += kBandRows) {
            const int height = std::min(kBandRows, bottom - band);
            for (const auto& [left, right] : spansBetween(columns, picture.width())) {
                kept.split(QRect(left, band, right - left, height), [&](const QRect& piece, bool cell) {
                    const QRectF source(piece);
                    p.drawImage(QRectF(source.topLeft() / dpr, source.size() / dpr), cell ? *kept.picture : picture,
                                source);
                });
            }
        }
    }
    p.restore();
}

void drawOverKept(const CanvasMemory& memory, const QByteArray& key, const QRect& rect,
                  const std::function<void()>& draw)
{
    // A rectangle shown only in part would be recorded with pixels that `draw` was clipped away
    // from, and putting those back in a later full paint would leave it unfinished, so it is drawn
    // without being kept.
    if (rect.isEmpty() || !memory.shows(rect)) {
        draw();
        return;
    }
    const QImage under = memory.read(rect);
    if (under.isNull()) {
        draw();
        return;
    }
    // Byte for byte: an opaque format's comparison would pass over its
    // alpha bytes.
    const auto same = [](const QImage& a, const QImage& b) {
        if (a.size() != b.size() || a.format() != b.format())
            return false;
        for (int y = 0; y < a.height(); ++y) {
            if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
                return false;
        }
        return true;
    };
    // The key alone is not enough: the same strokes over other pixels mix to another result, so
    // the kept `under` must match too.
    if (const std::pair<QImage, QImage>* kept = shapeStripLayers().find(key); kept && same(kept->first, under)) {
        memory.copy(kept->second, QRect(QPoint(0, 0), rect.size()), rect.topLeft());
        return;
    }
    draw();
    shapeStripLayers().insert(key, {under, memory.read(rect)});
}

// The diagonal hatch: lines 10 px apart from (x, 0) to (x + fh, fh) for
// x = −fh, −fh + 10, …, as one tiled brush instead of a clip and a hundred
// lines.
QBrush hatchBrush(const QPainter& p, double fh, const QColor& colour)
{
    constexpr int kStep = 10;
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The tile is drawn once per ratio and colour.
    static QImage tile;
    static QColor tileColour;
    if (tile.isNull() || tile.devicePixelRatio() != dpr || tileColour != colour) {
        const int side = int(std::lround(kStep * dpr));
        QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter tp(&drawn);
            tp.setRenderHint(QPainter::Antialiasing);
            tp.scale(dpr, dpr);
            QPen line(colour, 1);
            line.setCapStyle(Qt::FlatCap);
            line.setJoinStyle(Qt::MiterJoin);
            tp.setPen(line);
            // The neighbouring copies complete the line's ends at the corners.
            for (int k = -1; k <= 1; ++k)
                tp.drawLine(QPointF(k * kStep, 0), QPointF(k * kStep + kStep, kStep));
        }
        drawn.setDevicePixelRatio(dpr);
        tile = std::move(drawn);
        tileColour = colour;
    }
    QBrush brush(tile);
    // For fh = 95 the shift is −5, and repeats of 10 from there pass through −95, −85 and so on,
    // the same line starts as counting up from −fh.
    const double shift = std::fmod(-fh, double(kStep));
    brush.setTransform(QTransform::fromTranslate(shift, 0));
    return brush;
}

void drawGroupLayer(QPainter& p, const QRectF& area, double opacity, const QByteArray& key,
                    const std::function<void(QPainter&)>& draw)
{
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Opacity is left out of the key because it is applied only when the image is put on the
    // canvas, so a fade reuses one picture.
    ShapeLayerKey full;
    full << area << dpr;
    const QByteArray groupKey = full.bytes() + key;
    const QImage* kept = shapeGroupLayers().find(groupKey);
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
        kept = &shapeGroupLayers().insert(groupKey, std::move(layer));
    }
    p.save();
    // Applied to the flattened group, so overlapping parts do not show through each other: two
    // opaque shapes at 0.5 stay at 0.5 where they overlap, while dimming each alone would reach
    // 0.75.
    p.setOpacity(opacity);
    p.drawImage(area.topLeft(), *kept);
    p.restore();
}

} // namespace velto
