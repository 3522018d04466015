#pragma once

// Where the shape canvas's moving part is drawn: straight onto the canvas,
// or into a working copy of the canvas pixels it covers.
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QLineF>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <functional>
#include <optional>
#include <type_traits>

namespace velto {

struct ShapeCanvasState;

// Qt's raster engine hands a blend of about a hundred spans or more to its
// thread pool and waits for it there; a large antialiased fill makes several
// spans a row. Drawn into views of this many device rows, each blend stays
// on the painting thread, and the rasterizer visits the view's rows alone.
constexpr int kBandRows = 16;
// The bands of lines along rows and columns: their strokes are laid over
// most rows from one row drawn once, so fewer, taller bands cost less; a
// fill beside them still goes in views of kBandRows rows.
constexpr int kLineBandRows = 44;

// Canvas device pixels whose final value a kept picture holds, the
// crossings of its column and row spans, each [begin, end) and in order.
struct KeptCells {
    const QImage* picture = nullptr;
    QVarLengthArray<std::pair<int, int>, 8> columns;
    QVarLengthArray<std::pair<int, int>, 8> rows;

    [[nodiscard]] bool isEmpty() const { return !picture || columns.isEmpty() || rows.isEmpty(); }

    // Calls `piece(rect, inCell)` for the parts of `rect` (canvas device
    // pixels) in the cells and out of them, a run of rows at a time.
    template <class Piece>
    void split(const QRect& rect, Piece piece) const
    {
        if (isEmpty()) {
            piece(rect, false);
            return;
        }
        const auto runs = [](int from, int to, const QVarLengthArray<std::pair<int, int>, 8>& spans, auto run) {
            int at = from;
            for (const auto& [begin, end] : spans) {
                const int a = std::clamp(begin, at, to);
                const int b = std::clamp(end, a, to);
                if (a > at)
                    run(at, a, false);
                if (b > a)
                    run(a, b, true);
                at = std::max(at, b);
            }
            if (at < to)
                run(at, to, false);
        };
        runs(rect.top(), rect.bottom() + 1, rows, [&](int top, int bottom, bool cellRows) {
            if (!cellRows) {
                piece(QRect(rect.left(), top, rect.width(), bottom - top), false);
                return;
            }
            runs(rect.left(), rect.right() + 1, columns, [&](int left, int right, bool cell) {
                piece(QRect(left, top, right - left, bottom - top), cell);
            });
        });
    }
};

// The canvas's device pixels as the memory of the image its painter paints
// on, one to one: opaque pixels copied there are what a Source draw of them
// gives, without Qt's setup of every draw and band.
class CanvasMemory {
public:
    // None where the painter paints on something other than a 32-bit image,
    // or where its transform, opacity or clip of its own make a draw more
    // than a copy of device pixels.
    [[nodiscard]] static std::optional<CanvasMemory> of(const QPainter& p);

    // Copies `from`'s pixels `source` to the canvas's device pixels from
    // `to`, where the paint shows; `from` is of the image's pixel size.
    void copy(const QImage& from, const QRect& source, QPoint to) const;
    // Whether the paint shows all of the canvas's device pixels `rect`.
    [[nodiscard]] bool shows(const QRect& rect) const;
    // The canvas's device pixels `rect` as an image on the same memory.
    [[nodiscard]] QImage view(const QRect& rect) const;
    // A copy of the canvas's device pixels `rect`, which the paint shows.
    [[nodiscard]] QImage read(const QRect& rect) const;
    [[nodiscard]] QImage::Format format() const { return m_format; }

private:
    CanvasMemory() = default;

    uchar* m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    QImage::Format m_format = QImage::Format_Invalid;
    // Where the canvas's device pixel (0, 0) is on the image.
    QPoint m_offset;
    // The image's pixels the paint shows, in its own pixels.
    QRegion m_shown;
};

// One device row of a draw as it lands on the moving part's picture: the
// picture rows it stands for, each [begin, end), the picture columns it
// covers, [begin, end), and their pixels side by side over transparency,
// repeated down as many rows as the longest run of rows.
struct AlikeRowsPattern {
    QVarLengthArray<std::pair<int, int>, 8> rows;
    QVarLengthArray<std::pair<int, int>, 8> columns;
    QImage pixels;
};

// A draw of strokes along rows and columns alone, `lines` in logical canvas
// coordinates, no pen wider than `penWidth`. Away from its row lines and
// from its column lines' ends, every device row it leaves is alike: there it
// is drawn into one row over transparency once and that row is laid over
// the others, the same pixels for a fraction of a stroke's cost a row. Only
// strokes: a fill's row covers the area's width, and copying it down costs
// more than filling. Called as a draw, it draws as `draw` does.
template <class Draw>
struct AlikeRows {
    AlikeRows(Draw& d, const QVarLengthArray<QLineF, 16>& l, double width) : draw(d), lines(l), penWidth(width)
    {
    }
    void operator()(QPainter& p) const { draw(p); }

    Draw& draw;
    const QVarLengthArray<QLineF, 16>& lines;
    double penWidth;
    // Made on the first band that asks: every band of one paint shares it.
    mutable std::optional<AlikeRowsPattern> pattern;
};

template <class T>
struct IsAlikeRows : std::false_type {};
template <class Draw>
struct IsAlikeRows<AlikeRows<Draw>> : std::true_type {};

// Where the moving part goes: straight onto the canvas, or into a picture of
// the device pixels it covers, whose top-left is `at` on the canvas.
class ShapeMovingTarget {
public:
    explicit ShapeMovingTarget(QPainter& canvas) : m_canvas(&canvas) {}

    // Draws `draw` into a copy of the canvas's device pixels `area`, taken
    // from the image the canvas paints on and put back where the paint shows;
    // `canvas` is the canvas in its device pixels. A repaint of part of the
    // canvas takes, draws and puts back only the copy's rows it shows, in
    // the bands a whole repaint draws, so its pixels stay the same. False, and nothing drawn,
    // where the canvas paints on something else or `area` is not on it.
    // Pixels in `kept`'s cells, which the canvas holds as they end, are
    // neither taken nor put back, and no draw may reach them.
    static bool drawInCopy(QPainter& p, QRect area, QRect canvas, const KeptCells& kept,
                           const std::function<void(const ShapeMovingTarget&)>& draw);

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
    // however the device is cut, so they are drawn a band at a time. Several
    // draws are drawn in turn in each band, through one painter a band;
    // `penWidth` is the thinnest of their pens.
    template <class... Draw>
    void banded(double penWidth, Draw&&... draws) const
    {
        const double dpr = m_picture ? m_picture->devicePixelRatio() : 1.0;
        if (m_canvas || penWidth * dpr <= 1) {
            (whole(draws), ...);
            return;
        }
        for (int top = 0; top < m_picture->height(); top += kBandRows)
            drawBand(top, std::min(kBandRows, m_picture->height() - top), draws...);
    }

    // Whether `lines` run along rows and columns alone, so that `lines`
    // draws them a band at a time.
    [[nodiscard]] static bool alongRowsAndColumns(const QVarLengthArray<QLineF, 16>& lines)
    {
        return std::all_of(lines.begin(), lines.end(),
                           [](const QLineF& l) { return l.y1() == l.y2() || l.x1() == l.x2(); });
    }

    // Thin lines along rows and columns, `lines` in logical canvas
    // coordinates: a long column line blends a span a row, which a picture
    // drawn whole hands to Qt's thread pool, so they are drawn a band at a
    // time, and no band ends inside a row line's rows, where the stroker
    // would start it again. Any slanted line sees the whole picture. Several
    // draws (the lines' and any fills beside them) are drawn in turn in each
    // band; `penWidth` is the widest of the lines' pens.
    template <class... Draw>
    void lines(const QVarLengthArray<QLineF, 16>& lines, double penWidth, Draw&&... draws) const
    {
        if (m_canvas || !alongRowsAndColumns(lines)) {
            (whole(draws), ...);
            return;
        }
        forLineBands(lines, penWidth, [&](int top, int rows) { drawBand(top, rows, draws...); });
    }

    // As lines() with `first`, `fills` and `rest` in turn, where `fills`
    // leaves out `kept`'s cells: no other draw reaches them, and the canvas
    // already holds them as they end.
    template <class First, class Fills, class... Rest>
    void linesOverKept(const QVarLengthArray<QLineF, 16>& lines, double penWidth, const KeptCells& kept,
                       First&& first, Fills&& fills, Rest&&... rest) const
    {
        if (m_canvas || !alongRowsAndColumns(lines)) {
            this->lines(lines, penWidth, first, fills, rest...);
            return;
        }
        forLineBands(lines, penWidth, [&](int top, int rows) {
            // Each piece in a view of its own: a clip would hand the spans
            // it cuts to Qt's thread pool.
            const auto around = [&](QPainter&) {
                kept.split(QRect(m_at.x(), m_at.y() + top, m_picture->width(), rows), [&](const QRect& piece, bool cell) {
                    if (!cell)
                        inFillBands(piece.translated(-m_at), fills);
                });
            };
            drawBand(top, rows, first, around, rest...);
        });
    }

private:
    // Small pieces of the picture drawn into images of their own size, each
    // through a painter kept open for one paint: a view of the picture is a
    // new image, with a paint engine of its own made and dropped each time.
    // The images are kept for the next paint, which mostly asks the same
    // sizes.
    class PieceCanvases {
    public:
        PieceCanvases() = default;
        PieceCanvases(const PieceCanvases&) = delete;
        PieceCanvases& operator=(const PieceCanvases&) = delete;
        ~PieceCanvases() = default;
        // A painter on an image holding `picture`'s pixels `rect`, its
        // transform left as the last piece had it; null where none is free.
        QPainter* begin(const QImage& picture, const QRect& rect);
        // Puts what was drawn since begin() back into `picture`.
        void end(QImage& picture, const QRect& rect);

    private:
        static constexpr int kKept = 24;
        // Kept between paints.
        static std::array<QImage, kKept>& images();
        std::array<std::unique_ptr<QPainter>, kKept> m_painters;
        int m_open = -1;
        int m_next = 0;
    };

    ShapeMovingTarget(QImage& picture, QPoint at, int firstRow, int endRow, PieceCanvases* pieces)
        : m_picture(&picture), m_at(at), m_firstRow(firstRow), m_endRow(endRow), m_pieces(pieces)
    {
    }

    // Calls `band(top, rows)` for bands of the picture's rows that end
    // inside none of `lines`' row lines.
    template <class Band>
    void forLineBands(const QVarLengthArray<QLineF, 16>& lines, double penWidth, Band band) const
    {
        const double dpr = m_picture->devicePixelRatio();
        // Each row line's device rows, as [first, last], with a row to spare.
        QVarLengthArray<std::pair<int, int>, 16> rowLines;
        for (const QLineF& line : lines) {
            if (line.y1() == line.y2()) {
                const double y = line.y1() * dpr - m_at.y();
                const double half = penWidth * dpr / 2;
                rowLines.append({int(std::floor(y - half)) - 1, int(std::ceil(y + half)) + 1});
            }
        }
        const auto cuts = [&rowLines](int row) {
            return std::any_of(rowLines.begin(), rowLines.end(),
                               [row](const std::pair<int, int>& r) { return r.first < row && row <= r.second; });
        };
        for (int top = 0; top < m_picture->height();) {
            int bottom = std::min(top + kLineBandRows, m_picture->height());
            while (bottom < m_picture->height() && cuts(bottom))
                ++bottom;
            band(top, bottom - top);
            top = bottom;
        }
    }

    // `draw` into a view of the picture's device pixels `rect` (picture
    // coordinates), as the whole picture would have it.
    template <class Draw>
    void drawInView(const QRect& rect, Draw& draw) const
    {
        if (rect.isEmpty())
            return;
        const double dpr = m_picture->devicePixelRatio();
        if (QPainter* piece = m_pieces ? m_pieces->begin(*m_picture, rect) : nullptr) {
            piece->setWorldTransform(QTransform::fromTranslate(-(m_at.x() + rect.left()) / dpr,
                                                               -(m_at.y() + rect.top()) / dpr));
            draw(*piece);
            m_pieces->end(*m_picture, rect);
            return;
        }
        QImage view(m_picture->scanLine(rect.top()) + qsizetype(rect.left()) * 4, rect.width(), rect.height(),
                    m_picture->bytesPerLine(), m_picture->format());
        view.setDevicePixelRatio(dpr);
        QPainter vp(&view);
        vp.translate(-QPointF(m_at + rect.topLeft()) / dpr);
        draw(vp);
    }

    // `draw` into views of `rect` (picture coordinates) of kBandRows rows at
    // most: a fill covers the same pixels however the view is cut, and even
    // a piece beside a kept inside, one side's spans a row, would reach
    // Qt's thread pool over a line band's rows.
    template <class Draw>
    void inFillBands(const QRect& rect, Draw& draw) const
    {
        for (int top = rect.top(); top <= rect.bottom(); top += kBandRows)
            drawInView(QRect(rect.left(), top, rect.width(), std::min(kBandRows, rect.bottom() + 1 - top)), draw);
    }

    // `draws` in turn into a view of the picture's `rows` from `top`, each
    // from the painter's state as it was set up for the band.
    template <class... Draw>
    void drawBand(int top, int rows, Draw&... draws) const
    {
        if (top + rows <= m_firstRow || top >= m_endRow)
            return;
        const double dpr = m_picture->devicePixelRatio();
        QImage band(m_picture->scanLine(top), m_picture->width(), rows, m_picture->bytesPerLine(),
                    m_picture->format());
        band.setDevicePixelRatio(dpr);
        QPainter bp(&band);
        bp.translate(-QPointF(m_at.x(), m_at.y() + top) / dpr);
        if constexpr (sizeof...(Draw) == 1 && !(IsAlikeRows<std::remove_const_t<Draw>>::value || ...)) {
            (draws(bp), ...);
        } else {
            const auto fresh = [&](auto& draw) {
                if constexpr (IsAlikeRows<std::remove_cvref_t<decltype(draw)>>::value) {
                    if (layAlikeRows(bp, top, rows, draw))
                        return;
                }
                bp.save();
                draw(bp);
                bp.restore();
            };
            (fresh(draws), ...);
        }
    }

    // Lays `alike`'s row over the band's `rows` from `top` where they are
    // all rows it stands for; false, and nothing drawn, where they are not.
    // A band with a row line is drawn as it is: a view cut across a thin
    // line's length would start it again at the cut.
    template <class Draw>
    bool layAlikeRows(QPainter& bp, int top, int rows, const AlikeRows<Draw>& alike) const
    {
        if (!alike.pattern)
            alike.pattern = alikeRows(alike.lines, alike.penWidth, [&](QPainter& p) { alike.draw(p); });
        return layPattern(bp, top, QRect(0, top, m_picture->width(), rows), *alike.pattern);
    }

    // Lays `pattern` over the picture's pixels `rect`, in the band from `top`
    // that `bp` paints on, where its rows are all rows the pattern stands
    // for; false, and nothing drawn, where they are not.
    bool layPattern(QPainter& bp, int top, const QRect& rect, const AlikeRowsPattern& pattern) const;

    // The rows where `draw`, strokes along `lines`, leaves every row alike,
    // and that row; no rows where its strokes could share a pixel.
    AlikeRowsPattern alikeRows(const QVarLengthArray<QLineF, 16>& lines, double penWidth,
                               const std::function<void(QPainter&)>& draw) const;

    QPainter* m_canvas = nullptr;
    QImage* m_picture = nullptr;
    QPoint m_at;
    // The rows the paint shows, [first, end).
    int m_firstRow = 0;
    int m_endRow = 0;
    PieceCanvases* m_pieces = nullptr;
};

// What a repaint from `was` to `now` must cover when only the crop moved,
// in canvas pixels: the picture area and the edge handles as they were and
// as they are. None where anything else the canvas shows moved, where the
// mode is not the transform mode, where a mesh is shown or the shape is not
// along rows and columns: the whole canvas is repainted there.
[[nodiscard]] std::optional<QRegion> cropRepaintArea(const ShapeCanvasState& was, const ShapeCanvasState& now);

} // namespace velto
