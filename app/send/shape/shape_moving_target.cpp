/*
 * Lets the moving part of the canvas be drawn straight into the painter's image memory, or into a
 * copy that is put back afterwards. CanvasMemory checks that the painter's state allows plain
 * memory copies and then moves the pixels. drawInCopy picks the route and hands a
 * ShapeMovingTarget to its callback. For that target, PieceCanvases lends a small image per piece,
 * begin before end, and alikeRows prepares a pattern that layPattern stamps into bands of equal
 * rows. Separately, cropRepaintArea narrows a repaint when only the crop has changed.
 */
#include "app/send/shape/shape_moving_target.h"

#include "app/send/shape/shape_canvas_state.h"

#include <QPaintEngine>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace velto {
namespace {

// The picture area and the edge handles, with room for the outline's pen,
// its antialiasing and the highlighted handle.
QRegion cropShown(const ShapeCanvasState& s)
{
    const ShapeGeo geo = s.geo();
    QRectF area = QPolygonF({geo.crop[0], geo.crop[1], geo.crop[2], geo.crop[3]}).boundingRect();
    if (s.lutPoints) {
        area = QRectF();
        for (const QPointF& q : *s.lutPoints)
            area |= QRectF(QPointF(q.x() * s.frameSize.width(), q.y() * s.frameSize.height()), QSizeF(0, 0));
    }
    constexpr double kRoom = 4;
    constexpr double kHandle = 14;
    // The geometry is relative to the frame, so it is moved by frameOrigin first; toAlignedRect
    // then rounds outwards, so a part pixel at a border is still repainted.
    QRegion region(area.translated(s.frameOrigin).adjusted(-kRoom, -kRoom, kRoom, kRoom).toAlignedRect());
    for (const QPointF& mid : geo.edgeMids) {
        const QPointF at = mid + s.frameOrigin;
        region += QRectF(at - QPointF(kHandle, kHandle), QSizeF(2 * kHandle, 2 * kHandle)).toAlignedRect();
    }
    return region;
}

void copyRows(uchar* to, qsizetype toStride, const uchar* from, qsizetype fromStride, int rows, size_t bytes)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(to + y * toStride, from + y * fromStride, bytes);
}

} // namespace

std::optional<CanvasMemory> CanvasMemory::of(const QPainter& p)
{
    const QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || p.hasClipping() || p.opacity() != 1)
        return std::nullopt;
    const QImage& image = *static_cast<const QImage*>(device);
    // Both formats take four bytes a pixel, which the byte offsets in copy, view and read depend
    // on. Admitting a format of another size would break them.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        return std::nullopt;
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QTransform toDevice = p.deviceTransform();
    // Only a scale by the ratio and a whole-pixel offset pass, so a canvas pixel corresponds to
    // exactly one image pixel and m_offset can be an integer.
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != dpr || toDevice.m22() != dpr
        || toDevice.dx() != std::round(toDevice.dx()) || toDevice.dy() != std::round(toDevice.dy())) {
        return std::nullopt;
    }
    CanvasMemory memory;
    // The engine's own memory: bits() could detach the image from it.
    memory.m_bits = const_cast<uchar*>(image.constBits());
    memory.m_bytesPerLine = image.bytesPerLine();
    memory.m_format = image.format();
    memory.m_offset = QPoint(int(toDevice.dx()), int(toDevice.dy()));
    const QRegion clip = engine->systemClip();
    // An empty system clip means no clip, not that nothing is shown. Cutting to the image's bounds
    // also lets shows confirm that a rectangle lies within the memory.
    memory.m_shown = clip.isEmpty() ? QRegion(image.rect()) : clip & image.rect();
    return memory;
}

// `shift` leads from source pixels to image pixels: source corner (5, 5), `to` (10, 20) and
// m_offset (100, 0) give (105, 15), so the corner lands at (110, 20). The target is limited to
// what is shown, but `source` is not checked and must lie inside `from`.
void CanvasMemory::copy(const QImage& from, const QRect& source, QPoint to) const
{
    const QPoint shift = to + m_offset - source.topLeft();
    const QRect reach = source.translated(shift);
    for (const QRect& shown : m_shown) {
        const QRect r = shown & reach;
        if (r.isEmpty())
            continue;
        const size_t bytes = size_t(r.width()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::memcpy(m_bits + qsizetype(y) * m_bytesPerLine + qsizetype(r.left()) * 4,
                        from.constScanLine(y - shift.y()) + qsizetype(r.left() - shift.x()) * 4, bytes);
        }
    }
}

bool CanvasMemory::shows(const QRect& rect) const
{
    return (QRegion(rect.translated(m_offset)) - m_shown).isEmpty();
}

// The image shares the canvas's memory and owns nothing, so it must not outlive it, and painting
// on it paints the canvas. Bounds are not checked here or in read: call shows first.
QImage CanvasMemory::view(const QRect& rect) const
{
    const QRect at = rect.translated(m_offset);
    return {m_bits + qsizetype(at.top()) * m_bytesPerLine + qsizetype(at.left()) * 4, at.width(), at.height(),
            m_bytesPerLine, m_format};
}

QImage CanvasMemory::read(const QRect& rect) const
{
    QImage pixels(rect.size(), m_format);
    if (pixels.isNull())
        return pixels;
    const QRect at = rect.translated(m_offset);
    const uchar* from = m_bits + qsizetype(at.top()) * m_bytesPerLine + qsizetype(at.left()) * 4;
    copyRows(pixels.bits(), pixels.bytesPerLine(), from, m_bytesPerLine, at.height(), size_t(at.width()) * 4);
    return pixels;
}

// False means nothing has been drawn and the caller must draw another way; true means the area is
// dealt with, even if none of its rows were shown. `area` and `canvas` are in the canvas's device
// pixels.
bool ShapeMovingTarget::drawInCopy(QPainter& p, QRect area, QRect canvas, const KeptCells& kept,
                                   const std::function<void(const ShapeMovingTarget&)>& draw)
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
    if (area.isEmpty() || !canvas.contains(area) || !target.rect().contains(area.translated(offset)))
        return false;

    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const std::optional<CanvasMemory> memory = CanvasMemory::of(p);
    // Where the paint shows all of it, the canvas itself is drawn into: no
    // pixel there is left from an earlier paint.
    if (memory && memory->shows(area)) {
        QImage picture = memory->view(area);
        picture.setDevicePixelRatio(dpr);
        PieceCanvases pieces;
        draw(ShapeMovingTarget(picture, area.topLeft(), 0, area.height(), &pieces));
        return true;
    }

    // Elsewhere a copy of those pixels, in the engine's own format, drawn
    // over as the canvas would be and copied back where the paint shows.
    // Its memory is kept for the next frame.
    static QImage store;
    if (store.format() != target.format() || store.width() < area.width() || store.height() < area.height())
        store = QImage(std::max(store.width(), area.width()), std::max(store.height(), area.height()),
                       target.format());
    if (store.isNull())
        return false;
    // The rows a repaint of part of the canvas shows; the rest of the copy
    // is drawn into as in a whole repaint but neither taken nor put back.
    int first = 0;
    int end = area.height();
    const QRegion shown = engine->systemClip();
    if (!shown.isEmpty()) {
        // With the area at row 50 and 100 rows high, a clip showing rows 80 to 99 gives first = 30
        // and end = 50. QRect's bottom is its last row, hence the + 1. A clip that misses the area
        // makes both 0 and ends the call.
        const QRect rows = shown.boundingRect().translated(-offset) & area;
        first = rows.isEmpty() ? 0 : rows.top() - area.top();
        end = rows.isEmpty() ? 0 : rows.bottom() + 1 - area.top();
    }
    if (first >= end)
        return true;

    QImage picture(store.bits(), area.width(), area.height(), store.bytesPerLine(), target.format());
    picture.setDevicePixelRatio(dpr);
    // Cell pieces are skipped here and again when copying back, so the copy holds leftovers there
    // and the canvas keeps what it had.
    kept.split(QRect(area.left(), area.top() + first, area.width(), end - first), [&](const QRect& piece, bool cell) {
        if (cell)
            return;
        const size_t bytes = size_t(piece.width()) * 4;
        for (int y = piece.top(); y <= piece.bottom(); ++y) {
            std::memcpy(picture.scanLine(y - area.top()) + qsizetype(piece.left() - area.left()) * 4,
                        target.constScanLine(offset.y() + y) + qsizetype(offset.x() + piece.left()) * 4, bytes);
        }
    });
    {
        PieceCanvases pieces;
        draw(ShapeMovingTarget(picture, area.topLeft(), first, end, &pieces));
    }
    if (memory) {
        kept.split(QRect(area.left(), area.top() + first, area.width(), end - first), [&](const QRect& piece, bool cell) {
            if (!cell)
                memory->copy(picture, piece.translated(-area.topLeft()), piece.topLeft());
        });
        return true;
    }
    // In device pixels, so that the copy is one to one.
    p.save();
    p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    // The copy already contains the canvas's pixels beneath the drawing, so blending it would
    // count them twice.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Put back a band at a time, so that the copy stays on this thread.
    for (int top = first; top < end; top += kBandRows) {
        const QRect band(area.left(), area.top() + top, area.width(), std::min(kBandRows, end - top));
        kept.split(band, [&](const QRect& piece, bool cell) {
            if (!cell)
                p.drawImage(QRectF(piece), picture, QRectF(piece.translated(-area.topLeft())));
        });
    }
    p.restore();
    return true;
}

// The images outlast a paint while the painters belong to one PieceCanvases, so later paints save
// the allocation. Two PieceCanvases in use at once would write to the same images.
std::array<QImage, ShapeMovingTarget::PieceCanvases::kKept>& ShapeMovingTarget::PieceCanvases::images()
{
    static std::array<QImage, kKept> kept;
    return kept;
}

// Null means that no image could be had or no painter could start, and end must then not be
// called. A painter is kept for the next piece of the same size in this paint, so its pen,
// transform and other settings carry over and the caller has to set what it needs.
QPainter* ShapeMovingTarget::PieceCanvases::begin(const QImage& picture, const QRect& rect)
{
    std::array<QImage, kKept>& kept = images();
    const double dpr = picture.devicePixelRatio();
    const auto fits = [&](const QImage& image) {
        return image.size() == rect.size() && image.format() == picture.format() && image.devicePixelRatio() == dpr;
    };
    int at = -1;
    for (int i = 0; i < kKept && at < 0; ++i) {
        if (fits(kept[size_t(i)]))
            at = i;
    }
    if (at < 0) {
        // Another size takes the place of one no painter of this paint holds.
        for (int tries = 0; tries < kKept && at < 0; ++tries, m_next = (m_next + 1) % kKept) {
            // A slot with a painter is passed over, since replacing its image would pull the
            // memory from under that painter. m_next moves past the slot taken, so slots are
            // replaced in turn.
            if (!m_painters[size_t(m_next)])
                at = m_next;
        }
        if (at < 0)
            return nullptr;
        QImage image(rect.size(), picture.format());
        if (image.isNull())
            return nullptr;
        image.setDevicePixelRatio(dpr);
        kept[size_t(at)] = std::move(image);
    }
    QImage& image = kept[size_t(at)];
    copyRows(image.bits(), image.bytesPerLine(), picture.constScanLine(rect.top()) + qsizetype(rect.left()) * 4,
             picture.bytesPerLine(), rect.height(), size_t(rect.width()) * 4);
    std::unique_ptr<QPainter>& painter = m_painters[size_t(at)];
    if (!painter) {
        painter = std::make_unique<QPainter>(&image);
        if (!painter->isActive()) {
            painter.reset();
            return nullptr;
        }
    }
    m_open = at;
    return painter.get();
}

// Needs the same `rect` as the begin that opened the piece, and a begin that returned a painter:
// without an open piece m_open is −1 and would index outside the array.
void ShapeMovingTarget::PieceCanvases::end(QImage& picture, const QRect& rect)
{
    const QImage& image = images()[size_t(m_open)];
    copyRows(picture.scanLine(rect.top()) + qsizetype(rect.left()) * 4, picture.bytesPerLine(), image.constBits(),
             image.bytesPerLine(), rect.height(), size_t(rect.width()) * 4);
    m_open = -1;
}

// Looks for rows the drawing fills identically, so that one row can be rendered and reused. This
// holds for vertical lines away from their ends and from horizontal ones. A slanted line, a
// coordinate that is not finite or columns too close together return an empty pattern, on which
// layPattern returns false.
AlikeRowsPattern ShapeMovingTarget::alikeRows(const QVarLengthArray<QLineF, 16>& lines, double penWidth,
                                              const std::function<void(QPainter&)>& draw) const
{
    AlikeRowsPattern pattern;
    const double dpr = m_picture->devicePixelRatio();
    const int height = m_picture->height();
    // Rows within a stroke's reach of a line's end or of a row line differ,
    // with a row to spare for the antialiasing.
    const double reach = penWidth * dpr / 2 + 2;
    // For pen width 1 at ratio 2 the reach is 3 device pixels, so a vertical line from row 10 to
    // row 100 leaves [13, 97). Taking the largest top and the smallest bottom keeps only rows that
    // all the vertical lines cross.
    double top = -1e9;
    double bottom = 1e9;
    QVarLengthArray<double, 16> columns;
    QVarLengthArray<std::pair<double, double>, 16> rowLines;
    for (const QLineF& line : lines) {
        const QLineF device(line.p1() * dpr - QPointF(m_at), line.p2() * dpr - QPointF(m_at));
        if (!std::isfinite(device.x1()) || !std::isfinite(device.y1()) || !std::isfinite(device.x2())
            || !std::isfinite(device.y2())) {
            return pattern;
        }
        if (device.y1() == device.y2()) {
            rowLines.append({device.y1() - reach, device.y1() + reach});
        } else if (device.x1() == device.x2()) {
            top = std::max(top, std::min(device.y1(), device.y2()) + reach);
            bottom = std::min(bottom, std::max(device.y1(), device.y2()) - reach);
            columns.append(device.x1());
        } else {
            return pattern;
        }
    }
    // Each pixel under one stroke at most: two blends in turn round
    // otherwise than one blend of what they make together.
    std::sort(columns.begin(), columns.end());
    for (qsizetype i = 1; i < columns.size(); ++i) {
        if (columns[i] - columns[i - 1] < penWidth * dpr + 3)
            return pattern;
    }
    if (columns.isEmpty())
        return pattern;
    const int begin = int(std::clamp(std::ceil(top), 0.0, double(height)));
    const int end = int(std::clamp(std::floor(bottom), 0.0, double(height)));
    if (begin >= end)
        return pattern;
    std::sort(rowLines.begin(), rowLines.end());
    int at = begin;
    // With a reach of 3, rows [0, 100) and a horizontal line at row 40 leave [0, 37) and [43,
    // 100). `at` never moves back, so overlapping row lines are cut out once.
    for (const auto& [from, to] : rowLines) {
        const int cut = int(std::clamp(std::floor(from), double(at), double(end)));
        if (cut > at)
            pattern.rows.append({at, cut});
        at = std::max(at, int(std::clamp(std::ceil(to), double(at), double(end))));
    }
    if (at < end)
        pattern.rows.append({at, end});
    if (pattern.rows.isEmpty())
        return pattern;

    // One row of the draw, cut from the picture where a band would be.
    QImage row(m_picture->width(), 1, QImage::Format_ARGB32_Premultiplied);
    if (row.isNull()) {
        pattern.rows.clear();
        return pattern;
    }
    row.fill(Qt::transparent);
    row.setDevicePixelRatio(dpr);
    {
        QPainter rp(&row);
        rp.translate(-QPointF(m_at.x(), m_at.y() + pattern.rows.front().first) / dpr);
        draw(rp);
    }
    const auto* pixels = reinterpret_cast<const QRgb*>(row.constScanLine(0));
    int covered = 0;
    for (int x = 0; x < row.width();) {
        if (pixels[x] == 0) {
            ++x;
            continue;
        }
        const int from = x;
        while (x < row.width() && pixels[x] != 0)
            ++x;
        pattern.columns.append({from, x});
        covered += x - from;
    }
    // Rows without columns are a valid answer: the drawing puts nothing in them, and layPattern
    // returns true without painting.
    if (pattern.columns.isEmpty())
        return pattern;
    int longest = 0;
    for (const auto& [from, to] : pattern.rows)
        longest = std::max(longest, to - from);
    // The covered runs are packed side by side, so columns [10, 13) and [50, 53) take a width of
    // 6, the second starting at 3. The height of the longest span serves any band that fits in a
    // span.
    pattern.pixels = QImage(covered, longest, QImage::Format_ARGB32_Premultiplied);
    if (pattern.pixels.isNull()) {
        pattern.rows.clear();
        return pattern;
    }
    auto* first = reinterpret_cast<QRgb*>(pattern.pixels.scanLine(0));
    int to = 0;
    for (const auto& [left, right] : pattern.columns) {
        std::memcpy(first + to, pixels + left, size_t(right - left) * sizeof(QRgb));
        to += right - left;
    }
    for (int y = 1; y < longest; ++y)
        std::memcpy(pattern.pixels.scanLine(y), first, size_t(covered) * sizeof(QRgb));
    return pattern;
}

// The band must lie inside a single span; one that reaches beyond it returns false, and the caller
// has to draw it. `rect` is in picture pixels and `top` is the picture row where the surface of
// `bp` begins.
bool ShapeMovingTarget::layPattern(QPainter& bp, int top, const QRect& rect, const AlikeRowsPattern& pattern) const
{
    const int bottom = rect.top() + rect.height();
    if (!std::any_of(pattern.rows.begin(), pattern.rows.end(), [&](const std::pair<int, int>& span) {
            return span.first <= rect.top() && bottom <= span.second;
        })) {
        return false;
    }
    const double dpr = m_picture->devicePixelRatio();
    bool transformed = false;
    int from = 0;
    for (const auto& [left, right] : pattern.columns) {
        const int a = std::max(left, rect.left());
        const int b = std::min(right, rect.left() + rect.width());
        if (a < b) {
            if (!transformed) {
                bp.save();
                // In device pixels: the copy is one to one, a plain blend
                // of each pixel as the draw's own span blends it.
                bp.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
                transformed = true;
            }
            // With runs [10, 13) and [50, 53), a band starting at column 51 has from = 3 and a =
            // 51 in the second run, so it reads from source column 4. Source row 0 serves for each
            // band, as the rows are identical.
            bp.drawImage(QRectF(a, rect.top() - top, b - a, rect.height()), pattern.pixels,
                         QRectF(from + a - left, 0, b - a, rect.height()));
        }
        from += right - left;
    }
    if (transformed)
        bp.restore();
    return true;
}

std::optional<QRegion> cropRepaintArea(const ShapeCanvasState& was, const ShapeCanvasState& now)
{
    // Takes a copy and zeroes its crops, so comparing two results ignores the crop but still
    // notices other changes in the shape.
    const auto uncropped = [](ShapeParams shape) {
        shape.cropLeft = shape.cropRight = shape.cropTop = shape.cropBottom = 0;
        return shape;
    };
    // State that affects the paint has to be compared here: a field left out could change without
    // its pixels being repainted. Any difference gives none, as the change then reaches beyond the
    // crop.
    const bool sameElse = was.send == now.send && was.mode == now.mode && uncropped(was.shape) == uncropped(now.shape)
                          && was.meshSize == now.meshSize && was.lutSize == now.lutSize
                          && was.lutPoints == now.lutPoints && was.textStrings == now.textStrings
                          && was.textPosX == now.textPosX && was.textPosY == now.textPosY
                          && was.textSizes == now.textSizes && was.spriteBoxes == now.spriteBoxes
                          && was.spriteInfo == now.spriteInfo && was.tool == now.tool
                          && was.activeHandle == now.activeHandle && was.hoverPos == now.hoverPos
                          && was.frameSize == now.frameSize && was.frameOrigin == now.frameOrigin;
    if (!sameElse || now.mode != ShapeCanvasMode::transform || now.meshSize >= 2 || !std::isfinite(now.frameSize.width()))
        return std::nullopt;
    const ShapeGeo before = was.geo();
    const ShapeGeo after = now.geo();
    if (!isUpright(before.quad) || !isUpright(before.crop) || !isUpright(after.crop))
        return std::nullopt;
    // The old region is needed too, or the former outline and handles would stay on the canvas.
    return cropShown(was) + cropShown(now);
}

} // namespace velto
