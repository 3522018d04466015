#pragma once

// The shape canvas's kept pictures: what a paint leaves that the next paint
// can take as it is (the still part behind the moving one, the dimmed
// groups), each kept by a key that says everything it shows.
#include "app/controls/common/bounded_cache.h"
#include "app/send/shape/shape_moving_target.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVarLengthArray>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace velto {

// What a cached picture was drawn from, as bytes: two pictures with the
// same key are the same pixels.
class ShapeLayerKey {
public:
    ShapeLayerKey& operator<<(double v) { return raw(&v, sizeof v); }
    ShapeLayerKey& operator<<(int v) { return raw(&v, sizeof v); }
    ShapeLayerKey& operator<<(bool v) { return *this << int(v); }
    ShapeLayerKey& operator<<(QPointF v) { return *this << v.x() << v.y(); }
    ShapeLayerKey& operator<<(QSizeF v) { return *this << v.width() << v.height(); }
    ShapeLayerKey& operator<<(const QRectF& v) { return *this << v.topLeft() << v.size(); }
    ShapeLayerKey& operator<<(const QString& v)
    {
        *this << int(v.size());
        return raw(v.constData(), size_t(v.size()) * sizeof(QChar));
    }
    template <class T, size_t N>
    ShapeLayerKey& operator<<(const std::array<T, N>& v)
    {
        for (const T& x : v)
            *this << x;
        return *this;
    }
    ShapeLayerKey& operator<<(const QList<QPointF>& v)
    {
        *this << int(v.size());
        return raw(v.constData(), size_t(v.size()) * sizeof(QPointF));
    }
    ShapeLayerKey& operator<<(const std::vector<int>& v)
    {
        *this << int(v.size());
        return raw(v.data(), v.size() * sizeof(int));
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    ShapeLayerKey& raw(const void* data, size_t n)
    {
        m_bytes.append(static_cast<const char*>(data), qsizetype(n));
        return *this;
    }
    QByteArray m_bytes;
};

// A few pictures kept by key, the least recently drawn replaced first.
// Canvases of several sends share it; the key says everything a picture
// shows. Assigning {} empties it.
template <int N>
class ShapeLayerCache : public BoundedCache<QByteArray, QImage> {
public:
    ShapeLayerCache() : BoundedCache(N) {}
};

// The canvas behind everything that moves: bands, frame, guide grid and
// picture area, or the colour field's cells; and the still part with the
// picture area's wash over all of it. Two canvases' worth.
ShapeLayerCache<4>& shapeBackLayers();
// The groups drawn dimmed, each as its composited image.
ShapeLayerCache<4>& shapeGroupLayers();
// The partly covered lines of the still part as they were and as the
// still part left them, kept by what was drawn there. Assigning {} empties
// it.
class ShapeStripLayers : public BoundedCache<QByteArray, std::pair<QImage, QImage>> {
public:
    ShapeStripLayers() : BoundedCache(16) {}
};
ShapeStripLayers& shapeStripLayers();

// Device-pixel columns or rows that a fill edge crosses part way: their
// pixels mix with whatever lay under the canvas, so they are never taken
// from a picture drawn over transparency.
QVarLengthArray<int, 4> partialLines(std::initializer_list<double> edges, double dpr);
// The spans between the partial lines, each [begin, end).
QVarLengthArray<std::pair<int, int>, 5> spansBetween(const QVarLengthArray<int, 4>& lines, int extent);

// How a canvas of `size` whose frame is `frame` is put together from a kept
// picture: its device pixels, the partly covered columns and rows, whose
// pixels mix with what lies under the canvas, and those lines as logical
// strips to draw over it. None where the painter does not put whole device
// pixels at logical positions.
struct KeptBackLayout {
    QSize pixels;
    double dpr = 1;
    QVarLengthArray<int, 4> columns;
    QVarLengthArray<int, 4> rows;
    QVarLengthArray<QRectF, 8> strips;
};
std::optional<KeptBackLayout> keptBackLayout(const QPainter& p, QSizeF size, const QRectF& frame);

// The kept picture of `pixels` under `key`, drawn by `draw` over
// transparency when there is none; null where no such image can be made.
const QImage* keptBackPicture(const QByteArray& key, QSize pixels, double dpr,
                              const std::function<void(QPainter&)>& draw);
// The kept copy of `still` under `key` with `fills` drawn over all of it a
// band at a time, `fills` painting from the canvas's logical origin; null
// where no such image can be made.
const QImage* keptWashedPicture(const QByteArray& key, const QImage& still,
                                const std::function<void(QPainter&)>& fills);
// Draws `picture` one to one onto the canvas but for its partly covered
// `columns` and `rows`, and `kept`'s cells from its own picture.
void drawBetweenLines(QPainter& p, const QImage& picture, const QVarLengthArray<int, 4>& columns,
                      const QVarLengthArray<int, 4>& rows, const KeptCells& kept = {});
// Calls `draw`, which paints the canvas's device pixels `rect` alone; where
// they hold what they held before `draw` drew them under `key` before, puts
// back what it left then instead. The partly covered lines mix with what
// lies under them, which mostly stays from one paint to the next.
void drawOverKept(const CanvasMemory& memory, const QByteArray& key, const QRect& rect,
                  const std::function<void()>& draw);
// The picture area's hatch in `colour`, as one tiled brush.
QBrush hatchBrush(const QPainter& p, double fh, const QColor& colour);
// Draws `draw` opaque into a kept image of `area` (logical, on whole
// pixels) under `key`, and that image onto the canvas at `opacity`.
void drawGroupLayer(QPainter& p, const QRectF& area, double opacity, const QByteArray& key,
                    const std::function<void(QPainter&)>& draw);

} // namespace velto
