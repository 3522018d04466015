#include "app/send/shape/shape_painter.h"

#include "app/send/shape/shape_layer_cache.h"
#include "app/send/shape/shape_moving_target.h"

#include "app/controls/layout/grid_tokens.h"
#include "app/controls/text/text_style.h"
#include "app/controls/common/paint_helpers.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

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


// The device-pixel spans wholly inside [from, to) (logical) that no line
// at `at`, with a pen reaching `reach` each side, touches, nor any of the
// `partial` lines; within [0, extent).
QVarLengthArray<std::pair<int, int>, 8> clearSpans(double from, double to, const QVarLengthArray<double, 16>& at,
                                                    double reach, double dpr, const QVarLengthArray<int, 4>& partial,
                                                    int extent)
{
    QVarLengthArray<std::pair<int, int>, 8> spans;
    const double begin = std::ceil(from * dpr);
    const double end = std::floor(to * dpr);
    if (!(begin < end) || end <= 0 || begin >= extent)
        return spans;
    // Every covered pixel, with a pixel to spare for the antialiasing.
    QVarLengthArray<std::pair<int, int>, 24> touched;
    for (double x : at) {
        const double device = x * dpr;
        if (std::isfinite(device) && device > -1e6 && device < 1e6)
            touched.append({int(std::floor(device - reach * dpr)) - 1, int(std::ceil(device + reach * dpr)) + 1});
    }
    for (int line : partial)
        touched.append({line, line + 1});
    std::sort(touched.begin(), touched.end());
    int next = int(std::max(0.0, begin));
    const int last = int(std::min(double(extent), end));
    for (const auto& [a, b] : touched) {
        if (a > next)
            spans.append({next, std::min(a, last)});
        next = std::max(next, b);
        if (next >= last)
            break;
    }
    if (next < last)
        spans.append({next, last});
    while (!spans.isEmpty() && spans.back().first >= spans.back().second)
        spans.removeLast();
    return spans;
}

} // namespace

ShapePainter::ShapePainter(ShapeCanvasState& state, QString hover, SelectionView selection,
                           const ColorFieldPicture* colorField)
    : m_state(state), m_hover(std::move(hover)), m_selection(selection), m_colorField(colorField)
{
}

bool ShapePainter::s_keepLayers = true;

void ShapePainter::setKeepsLayersForTesting(bool keep)
{
    s_keepLayers = keep;
    shapeBackLayers() = {};
    shapeGroupLayers() = {};
    shapeStripLayers() = {};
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
        shapeGroupLayers() = {};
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
    drawGroupLayer(p, area, opacity, key, draw);
}

void ShapePainter::paintBack(QPainter& p, QSizeF size, const QRectF& frame, const ShapeGeo& geo) const
{
    paintStill(p, size, frame);
    paintMoving(ShapeMovingTarget(p), geo);
}

void ShapePainter::paintStill(QPainter& p, QSizeF size, const QRectF& frame, const QRectF* within) const
{
    const double fw = frame.width();
    const double fh = frame.height();

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn within a strip, a fill that stays clear of it leaves no pixel
    // there.
    const auto fill = [&](const QRectF& rect, const QColor& colour) {
        if (!within || rect.intersects(*within))
            p.fillRect(rect, colour);
    };
    // The frame covers the middle, so only the bands around it are filled.
    const QColor background = QColor::fromRgba(kBackground);
    fill(QRectF(0, 0, size.width(), frame.top()), background);
    fill(QRectF(0, frame.bottom(), size.width(), size.height() - frame.bottom()), background);
    fill(QRectF(0, frame.top(), frame.left(), fh), background);
    fill(QRectF(frame.right(), frame.top(), size.width() - frame.right(), fh), background);
    p.translate(m_state.frameOrigin);
    if (!within || frame.intersects(*within))
        p.fillRect(QRectF(0, 0, fw, fh), QColor::fromRgba(kFrame));

    // Drawn within a strip, a line that stays clear of it leaves no pixel
    // there.
    const QRectF reach = within ? within->translated(-m_state.frameOrigin).adjusted(-2, -2, 2, 2) : QRectF();
    const auto add = [&](QVarLengthArray<QLineF, 24>& lines, const QLineF& line) {
        if (!within || QRectF(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1).intersects(reach))
            lines.append(line);
    };
    QVarLengthArray<QLineF, 24> grid;
    for (int i = 1; i <= 15; ++i)
        add(grid, QLineF(i * fw / 16, 0, i * fw / 16, fh));
    for (int i = 1; i <= 8; ++i)
        add(grid, QLineF(0, i * fh / 9, fw, i * fh / 9));
    p.setPen(pen(withAlpha(0xFFFFFFFF, 0.05), 1));
    p.drawLines(grid.constData(), int(grid.size()));
    p.setPen(pen(withAlpha(0xFFFFFFFF, 0.18), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0, 0, fw, fh).adjusted(1, 1, -1, -1));
    p.restore();
}

void ShapePainter::paintMoving(const ShapeMovingTarget& target, const ShapeGeo& geo, const KeptCells* inside) const
{
    const QPointF origin = m_state.frameOrigin;
    QVarLengthArray<QLineF, 16> edges;
    for (int i = 0; i < 4; ++i)
        edges.append(QLineF(geo.quad[i] + origin, geo.quad[(i + 1) % 4] + origin));
    const QPolygonF quad = closed(geo.quad);
    const QPen outlinePen = pen(withAlpha(0xFFFFFFFF, 0.18), 1);
    const auto outline = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(origin);
        p.setPen(outlinePen);
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(quad);
    };
    if (m_state.mode == ShapeCanvasMode::colorField) {
        target.lines(edges, 1, outline);
        target.whole([&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(origin);
            paintUcCells(p, m_state.frameSize);
        });
        return;
    }
    paintPictureArea(target, geo, edges, outline, inside);
}

std::optional<QRect> ShapePainter::movingArea(const ShapeGeo& geo, double dpr) const
{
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
        return std::nullopt;
    // A part past the canvas is cut where the canvas cuts it, so that a
    // thin line starts on the copy's edge as it does on the canvas's.
    return bounds.adjusted(-room, -room, room, room).intersected(QRectF(canvasPixels(dpr))).toAlignedRect();
}

QRect ShapePainter::canvasPixels(double dpr) const
{
    return {QPoint(0, 0),
            QSize(int(std::ceil(m_canvasSize.width() * dpr)), int(std::ceil(m_canvasSize.height() * dpr)))};
}

KeptCells ShapePainter::keptInside(const ShapeGeo& geo, const KeptBackLayout& layout, const QImage& still,
                                   const QByteArray& stillKey, bool clearOfThirds) const
{
    // Only an upright area's inside, with every line along rows and
    // columns: past the lines that cross it, it ends as the still part
    // under the wash and the hatch at full cover, whose phase is the
    // frame's, so one kept picture of that holds those pixels wherever the
    // area lies.
    KeptCells cells;
    const bool table = m_state.lutPoints && m_state.lutSize > 1
                       && m_state.lutPoints->size() >= qsizetype(m_state.lutSize) * m_state.lutSize;
    if (m_state.mode == ShapeCanvasMode::colorField || table || !isUpright(geo.quad) || !isUpright(geo.crop))
        return cells;
    const QPointF origin = m_state.frameOrigin;
    const Quad& c = geo.crop;
    // The uncropped outline, the area's edges with the accent and, asked
    // for, its thirds; the accent's pen is the widest.
    QVarLengthArray<double, 16> xs{geo.quad[0].x(), geo.quad[1].x(), c[0].x(), c[1].x()};
    QVarLengthArray<double, 16> ys{geo.quad[0].y(), geo.quad[3].y(), c[0].y(), c[3].y()};
    for (double t : {1.0 / 3, 2.0 / 3}) {
        if (!clearOfThirds)
            break;
        xs.append(c[0].x() + (c[1].x() - c[0].x()) * t);
        ys.append(c[0].y() + (c[3].y() - c[0].y()) * t);
    }
    for (double& x : xs)
        x += origin.x();
    for (double& y : ys)
        y += origin.y();
    constexpr double kReach = 0.75;
    const double dpr = layout.dpr;
    const QRectF inside = QRectF(c[0], c[2]).normalized().translated(origin);
    cells.columns = clearSpans(inside.left(), inside.right(), xs, kReach, dpr, layout.columns, layout.pixels.width());
    cells.rows = clearSpans(inside.top(), inside.bottom(), ys, kReach, dpr, layout.rows, layout.pixels.height());
    if (cells.columns.isEmpty() || cells.rows.isEmpty())
        return cells;

    const double fh = m_state.frameSize.height();
    const QRectF canvas(-origin, m_canvasSize);
    QPainterPath everywhere;
    everywhere.addPolygon(QPolygonF({canvas.topLeft(), canvas.topRight(), canvas.bottomRight(), canvas.bottomLeft()}));
    everywhere.closeSubpath();
    // Drawn as the area's fills are, over the whole canvas.
    cells.picture = keptWashedPicture(stillKey + QByteArrayLiteral("washed"), still, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(origin);
        p.save();
        p.fillPath(everywhere, QBrush(withAlpha(kAccent, 0.06)));
        p.restore();
        p.fillPath(everywhere, hatchBrush(p, fh, withAlpha(kAccent, 0.1)));
    });
    return cells;
}

void ShapePainter::paintCachedBack(QPainter& p, QSizeF size, const QRectF& frame, const ShapeGeo& geo) const
{
    const std::optional<KeptBackLayout> layout = s_keepLayers ? keptBackLayout(p, size, frame) : std::nullopt;
    // The colour field's cells stay while its points are dragged, so they
    // are kept with the frame; they reach every partly covered line.
    const bool cells = m_state.mode == ShapeCanvasMode::colorField;
    if (!layout || (cells && !layout->strips.isEmpty())) {
        paintBack(p, size, frame, geo);
        return;
    }

    // Elsewhere the picture holds only what no device value moves: the
    // shape's outline and picture area change with every position, scale
    // or crop and are drawn over it each time.
    const double dpr = layout->dpr;
    ShapeLayerKey key;
    key << size << dpr << frame << cells;
    if (cells) {
        const ColorFieldPicture* f = m_colorField;
        key << geo.quad << bool(f);
        if (f)
            key << f->gainR << f->gainG << f->gainB;
    }
    const QByteArray& backKey = key.bytes();
    const QImage* back = keptBackPicture(backKey, layout->pixels, dpr, [&](QPainter& ip) {
        if (cells)
            paintBack(ip, size, frame, geo);
        else
            paintStill(ip, size, frame);
    });
    if (!back) {
        paintBack(p, size, frame, geo);
        return;
    }
    // The area's inside goes straight from its kept picture to the canvas.
    // The moving part is drawn around the part no line crosses, and its
    // fills around all of it: the thirds are drawn over the inside.
    const std::optional<QRect> area = cells ? std::nullopt : movingArea(geo, dpr);
    const KeptCells inside = area ? keptInside(geo, *layout, *back, backKey, false) : KeptCells{};
    const KeptCells clear = inside.isEmpty() ? KeptCells{} : keptInside(geo, *layout, *back, backKey, true);
    drawBetweenLines(p, *back, layout->columns, layout->rows, inside);
    const std::optional<CanvasMemory> memory = CanvasMemory::of(p);
    for (const QRectF& strip : layout->strips) {
        const auto drawStrip = [&] {
            p.save();
            p.setClipRect(strip, Qt::IntersectClip);
            paintStill(p, size, frame, &strip);
            p.restore();
        };
        if (!memory) {
            drawStrip();
            continue;
        }
        const QRect pixels = QRectF(strip.topLeft() * dpr, strip.size() * dpr).toAlignedRect();
        ShapeLayerKey stripKey;
        stripKey << pixels.x() << pixels.y() << pixels.width() << pixels.height() << int(memory->format());
        drawOverKept(*memory, backKey + stripKey.bytes(), pixels, drawStrip);
    }
    if (cells)
        return;
    if (!area || !ShapeMovingTarget::drawInCopy(p, *area, canvasPixels(dpr), clear, [&](const ShapeMovingTarget& target) {
            paintMoving(target, geo, inside.isEmpty() ? nullptr : &inside);
        })) {
        if (!inside.isEmpty())
            drawBetweenLines(p, *back, layout->columns, layout->rows);
        paintMoving(ShapeMovingTarget(p), geo);
    }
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
    ShapeLayerKey handlesKey;
    if (handlesOpacity < 1) {
        handlesKey << m_hover << geo.quad << geo.crop << geo.edgeMids << geo.mesh << geo.rotHandle << geo.lensCenter
                   << m_state.meshSize << m_state.warpToolActive() << m_state.full();
    }
    inLayer(p, handles.adjusted(-16, -16, 16, 16), handlesOpacity, handlesKey.bytes(),
            [&](QPainter& lp) { paintHandles(lp, geo); });
    QRectF texts;
    ShapeLayerKey textKey;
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
    ShapeLayerKey spriteKey;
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

template <class Outline>
void ShapePainter::paintPictureArea(const ShapeMovingTarget& target, const ShapeGeo& geo,
                                    const QVarLengthArray<QLineF, 16>& edges, const Outline& uncropped,
                                    const KeptCells* inside) const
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
    // Brushes and pens are made once a paint, not once a band.
    const QBrush wash(withAlpha(kAccent, 0.06));
    std::optional<QBrush> hatching;
    const QPen accentPen = pen(QColor::fromRgba(kAccent), 1.5);
    const auto fill = [&](QPainter& p) {
        begin(p);
        p.fillPath(area, wash);
    };
    const auto hatch = [&](QPainter& p) {
        begin(p);
        // Every band has the canvas's pixel ratio, which the tile follows.
        if (!hatching)
            hatching = hatchBrush(p, fh, withAlpha(kAccent, 0.1));
        p.fillPath(area, *hatching);
    };
    const auto accent = [&](QPainter& p) {
        begin(p);
        p.setPen(accentPen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(area);
    };
    // Around a kept inside the accent is drawn a band at a time, from its
    // outline stroked once a paint, as the pen's stroke is filled.
    std::optional<QPainterPath> accentOutline;
    const auto accentBanded = [&](QPainter& p) {
        begin(p);
        if (!accentOutline)
            accentOutline = QPainterPathStroker(accentPen).createStroke(area);
        p.fillPath(*accentOutline, accentPen.brush());
    };
    const auto washAndHatch = [&](QPainter& p) {
        p.save();
        fill(p);
        p.restore();
        p.save();
        hatch(p);
        p.restore();
    };
    // A fill has no pen: any width above a device pixel bands it.
    constexpr double kFill = 2;
    // Draws that band alike share each band's painter; a pixel sees them in
    // the same order as when each is drawn over the whole picture in turn.
    const bool edgesBanded = ShapeMovingTarget::alongRowsAndColumns(edges);
    const KeptCells none;
    const KeptCells& kept = inside ? *inside : none;
    // The strokes leave the rows between their row lines alike.
    QVarLengthArray<QLineF, 16> areaEdges;
    for (qsizetype i = 0; i < outline.size(); ++i)
        areaEdges.append(QLineF(outline[i], outline[(i + 1) % outline.size()]).translated(origin));
    const AlikeRows outlineRows(uncropped, edges, 1);
    const AlikeRows accentRows(accentBanded, areaEdges, 1.5);
    if (m_state.warpToolActive()) {
        if (edgesBanded) {
            target.linesOverKept(edges, 1, kept, outlineRows, washAndHatch, accentRows);
        } else {
            target.whole(uncropped);
            target.banded(1.5, fill, hatch, accent);
        }
        return;
    }

    // The table's rows and columns, or the cropped area's thirds.
    QVarLengthArray<QLineF, 16> lines;
    if (table) {
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                if (c < n - 1)
                    lines.append(QLineF(P(c, r), P(c + 1, r)));
                if (r < n - 1)
                    lines.append(QLineF(P(c, r), P(c, r + 1)));
            }
        }
    } else {
        const Quad& q = geo.crop;
        for (double t : {1.0 / 3, 2.0 / 3}) {
            lines.append(QLineF(q[0] + (q[1] - q[0]) * t, q[3] + (q[2] - q[3]) * t));
            lines.append(QLineF(q[0] + (q[3] - q[0]) * t, q[1] + (q[2] - q[1]) * t));
        }
    }
    QVarLengthArray<QLineF, 16> onCanvas;
    for (const QLineF& line : lines)
        onCanvas.append(line.translated(origin));
    const QPen guidePen = pen(withAlpha(kAccent, table ? 0.2 : 0.22), 0.75);
    const auto guides = [&](QPainter& p) {
        begin(p);
        p.setPen(guidePen);
        // Each line is drawn on its own either way; one call costs less.
        p.drawLines(lines.constData(), int(lines.size()));
    };
    if (edgesBanded && ShapeMovingTarget::alongRowsAndColumns(onCanvas)) {
        // Bands that cut neither the outline's rows nor the guides'.
        QVarLengthArray<QLineF, 16> both = edges;
        both.append(onCanvas.constData(), onCanvas.size());
        const AlikeRows guideRows(guides, onCanvas, 0.75);
        target.linesOverKept(both, 1, kept, outlineRows, washAndHatch, guideRows, accentRows);
        return;
    }
    // Where a line is slanted, each draw goes on its own plan, in order.
    target.lines(edges, 1, uncropped);
    target.banded(kFill, fill, hatch);
    target.lines(onCanvas, 0.75, guides);
    target.banded(1.5, accent);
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
