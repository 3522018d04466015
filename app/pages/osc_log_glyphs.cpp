/*
 * Supplies the measurements, pictures and text cutting used to paint the log. Column edges are
 * integer shares of the row's width, so whatever is laid out at the same width lines up. Pictures
 * are rendered through make at a screen's pixel ratio and kept in a static cache, which forRatio
 * reads; draw then centres one of them, and fit counts characters instead of measuring them where
 * the font allows it.
 */
#include "app/pages/osc_log_glyphs.h"

#include "app/controls/common/bounded_cache.h"
#include "app/controls/text/mono_font.h"

#include <QFontInfo>
#include <QPainterPath>

#include <cmath>

namespace velto {

using namespace osc_log_style;

namespace {

// The status dot: ok green, error red, fail yellow.
constexpr QRgb kFailDot = 0xFFFFC107;

QColor statusDot(OscStatus status)
{
    switch (status) {
    case OscStatus::ok: return QColor::fromRgba(palette::kGoodGreen);
    case OscStatus::error: return QColor::fromRgba(palette::kErrorRed);
    case OscStatus::fail: return QColor::fromRgba(kFailDot);
    }
    return QColor::fromRgba(palette::kGoodGreen);
}

// Proportions of the six cells.
constexpr std::array<int, 6> kFlex{1, 1, 2, 4, 6, 1};
// Must equal the sum of kFlex (1 + 1 + 2 + 4 + 6 + 1), or the last column would not end at the
// row's right edge.
constexpr int kFlexTotal = 15;

// Only the left edge and height of r count; its width is ignored. For (1, 1, 12, 10) the shaft is
// 12 long, from x 1 to 13 at y 6, and the head reaches 5 back and 5 to either side.
void drawArrow(QPainter& p, const QRectF& r, bool pointsLeft, const QColor& color)
{
    const qreal w = r.height() * 1.2;
    const qreal x0 = r.left();
    const qreal y = r.center().y();
    const qreal head = r.height() / 2;
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (pointsLeft) {
        path.moveTo(x0 + w, y);
        path.lineTo(x0, y);
        path.moveTo(x0 + head, y - head);
        path.lineTo(x0, y);
        path.lineTo(x0 + head, y + head);
    } else {
        path.moveTo(x0, y);
        path.lineTo(x0 + w, y);
        path.moveTo(x0 + w - head, y - head);
        path.lineTo(x0 + w, y);
        path.lineTo(x0 + w - head, y + head);
    }
    p.drawPath(path);
}

// Two chevrons, apart (expand) or together (compress), `size` square.
void drawFoldIcon(QPainter& p, const QPointF& centre, qreal size, bool expand)
{
    const qreal h = size / 2;
    const qreal c = size * 0.22;  // chevron height
    p.setPen(QPen(kAccent, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    const qreal x = centre.x();
    const qreal y = centre.y();
    const qreal half = size * 0.34;
    // Both forms fill the same two bands, at size 12 around y 7 from 2 to 4.64 and from 9.36 to
    // 12. Only the tips change sides: outward to expand, inward to compress.
    if (expand) {
        path.moveTo(x - half, y - h + c + 1);
        path.lineTo(x, y - h + 1);
        path.lineTo(x + half, y - h + c + 1);
        path.moveTo(x - half, y + h - c - 1);
        path.lineTo(x, y + h - 1);
        path.lineTo(x + half, y + h - c - 1);
    } else {
        path.moveTo(x - half, y - h + 1);
        path.lineTo(x, y - h + c + 1);
        path.lineTo(x + half, y - h + 1);
        path.moveTo(x - half, y + h - 1);
        path.lineTo(x, y + h - c - 1);
        path.lineTo(x + half, y + h - 1);
    }
    p.drawPath(path);
}

void drawDownloadIcon(QPainter& p, const QRectF& r, const QColor& color)
{
    p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Everything scales with the height. For a 12-unit square at (1, 1) the shaft ends at y 8.92
    // and the base line lies at 11.56, which leaves a gap between them.
    const qreal x = r.center().x();
    const qreal s = r.height();
    QPainterPath path;
    path.moveTo(x, r.top());
    path.lineTo(x, r.top() + s * 0.66);
    path.moveTo(x - s * 0.28, r.top() + s * 0.40);
    path.lineTo(x, r.top() + s * 0.66);
    path.lineTo(x + s * 0.28, r.top() + s * 0.40);
    path.moveTo(x - s * 0.42, r.bottom() - s * 0.12);
    path.lineTo(x + s * 0.42, r.bottom() - s * 0.12);
    p.drawPath(path);
}

} // namespace

namespace osc_log_style {

QFont logFont(bool bold)
{
    QFont f = monoFont(11);
    f.setBold(bold);
    return f;
}

QFont tipFont()
{
    QFont f(QStringLiteral("DINPro"));
    f.setPixelSize(12);
    return f;
}

// Leaves the painter without a pen and with the brush set, so a caller must set its pen again
// before drawing text or lines.
void drawDropArrow(QPainter& p, const QPointF& at, const QColor& color)
{
    QPainterPath tri;
    tri.moveTo(at + QPointF(-3.5, -1.5));
    tri.lineTo(at + QPointF(3.5, -1.5));
    tri.lineTo(at + QPointF(0, 2.5));
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(tri);
}

} // namespace osc_log_style

// --- geometry ------------------------------------------------------------

QPair<int, int> OscLogGeometry::columnSpan(OscLogColumn column, int width)
{
    // A row narrower than the toggle column gives empty cells at its edge, not negative widths.
    const int cells = std::max(0, width - kToggleWidth);
    const int index = int(column);
    int before = 0;
    for (int i = 0; i < index; ++i)
        before += kFlex[size_t(i)];
    const int through = before + kFlex[size_t(index)];
    // Multiplying before dividing keeps the rounding small. At width 324 there are 300 pixels to
    // share, so the time column, with 2 shares before it and 4 through it, runs from 64 to 104. A
    // column's right edge is computed just as the next one's left edge, so no gaps or overlaps
    // arise.
    return {kToggleWidth + cells * before / kFlexTotal, kToggleWidth + cells * through / kFlexTotal};
}

QRect OscLogGeometry::cellRect(OscLogColumn column, int width, int top)
{
    const auto [left, right] = columnSpan(column, width);
    return QRect(left, top, right - left, kLineHeight);
}

// --- glyphs --------------------------------------------------------------

QPixmap OscLogGlyphs::make(qreal ratio, QSize size, const std::function<void(QPainter&)>& draw)
{
    // Sized in device pixels: 14 by 12 at ratio 1.5 becomes 21 by 18. The ratio is set before the
    // painter opens, so the callback draws in logical units.
    QPixmap pm(size * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return pm;
}

const OscLogGlyphs& OscLogGlyphs::forRatio(qreal ratio)
{
    // One set per screen's ratio in use; the cap only keeps a run of odd
    // ratios from growing it.
    static BoundedCache<int, OscLogGlyphs> cache(8);
    // The key is the ratio in hundredths, 125 for 1.25, which spares comparing floating-point
    // values. Ratios that round to the same key share one set.
    return cache.findOrMake(int(std::lround(ratio * 100)), [ratio] {
        OscLogGlyphs g;
        g.ratio = ratio;
        // The status value is the index into the three dots, so a new status needs a larger array
        // as well as an entry here.
        for (OscStatus s : {OscStatus::ok, OscStatus::error, OscStatus::fail}) {
            g.dot[size_t(s)] = make(ratio, {8, 8}, [s](QPainter& p) {
                p.setPen(Qt::NoPen);
                p.setBrush(statusDot(s));
                p.drawEllipse(QRectF(0, 0, 8, 8));
            });
        }
        g.sent = make(ratio, {14, 12}, [](QPainter& p) { drawArrow(p, QRectF(1, 1, 12, 10), true, kSentArrow); });
        g.received = make(ratio, {14, 12}, [](QPainter& p) { drawArrow(p, QRectF(1, 1, 12, 10), false, kReceivedArrow); });
        g.download = make(ratio, {14, 14}, [](QPainter& p) { drawDownloadIcon(p, QRectF(1, 1, 12, 12), kRowText); });
        g.expand = make(ratio, {14, 14}, [](QPainter& p) { drawFoldIcon(p, QPointF(7, 7), 12, true); });
        g.compress = make(ratio, {14, 14}, [](QPainter& p) { drawFoldIcon(p, QPointF(7, 7), 12, false); });
        const QFont font = logFont();
        // QFontInfo describes the font actually found, not the one asked for. If that is
        // proportional, fixedAdvance stays 0 and fit measures each text.
        if (QFontInfo(font).fixedPitch()) {
            const QFontMetricsF fm(font);
            g.fixedAdvance = fm.horizontalAdvance(QLatin1Char('M'));
        }
        return g;
    });
}

void OscLogGlyphs::draw(QPainter& p, const QPixmap& pm, const QPointF& centre) const
{
    // The pixmap's size is in device pixels and is brought back to logical units. Rounding the
    // corner keeps the picture off fractional positions, where it would blur: 14 by 12 centred on
    // (30.5, 11) starts at (24, 5).
    const QSizeF size = QSizeF(pm.size()) / pm.devicePixelRatio();
    p.drawPixmap(QPointF(std::round(centre.x() - size.width() / 2), std::round(centre.y() - size.height() / 2)), pm);
}

QString OscLogGlyphs::fit(const QString& text, int width, const QFontMetrics& fm) const
{
    if (fixedAdvance > 0 && isPlainLatin1(text)) {
        // With an advance of 7 and a width of 50, 7 characters fit: a text of 7 is returned whole,
        // one of 10 becomes its first 6 and an ellipsis, which is counted as one character wide.
        const int fits = int(width / fixedAdvance);
        if (text.size() <= fits)
            return text;
        // Needed before the cut below, since left() with a negative count returns the whole
        // string.
        if (fits <= 0)
            return {};
        return text.left(fits - 1) + QChar(0x2026);
    }
    return fm.elidedText(text, Qt::ElideRight, width);
}


// Accepts 0x20 to 0x7E only. Other characters may come from a fallback font with another width, so
// counting them would not give the text's length. An empty text passes.
bool OscLogGlyphs::isPlainLatin1(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    return true;
}

} // namespace velto
