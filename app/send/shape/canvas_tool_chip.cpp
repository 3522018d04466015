/*
 * Draws a tool button as a rounded box with a glyph, a caption and, if set, a number and a
 * drop-down arrow. Every measure is a multiple of the grid unit u, read afresh from GridProvider
 * for each size hint and each paint. sizeHint() adds up the same widths that paintEvent() steps
 * through from left to right, so a change to one needs the same change in the other. Taps go
 * through a TapArea to onTap, which the owner may leave empty.
 */
#include "app/send/shape/canvas_tool_chip.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/common/palette.h"
#include "app/controls/layout/grid_provider.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velto {
namespace {

void drawGlyph(QPainter& p, CanvasToolChip::Glyph glyph, const QRectF& box, const QColor& ink)
{
    p.save();
    p.translate(box.topLeft());
    // Both glyphs are given in a 24-unit square, and the pen width scales along with them.
    p.scale(box.width() / 24, box.height() / 24);
    QPen pen(ink, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (glyph == CanvasToolChip::Glyph::move) {
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        for (const QPolygonF& head : {QPolygonF({{9, 6}, {12, 3}, {15, 6}}), QPolygonF({{9, 18}, {12, 21}, {15, 18}}),
                                      QPolygonF({{6, 9}, {3, 12}, {6, 15}}), QPolygonF({{18, 9}, {21, 12}, {18, 15}})})
            p.drawPolyline(head);
    } else {
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        // The inner lines cut the 16-unit square into thirds: 4 + 16 / 3 = 9.33 and 4 + 32 / 3 =
        // 14.67.
        p.drawLine(QPointF(9.33, 4), QPointF(9.33, 20));
        p.drawLine(QPointF(14.67, 4), QPointF(14.67, 20));
        p.drawLine(QPointF(4, 9.33), QPointF(20, 9.33));
        p.drawLine(QPointF(4, 14.67), QPointF(20, 14.67));
    }
    p.restore();
}

void drawDropArrow(QPainter& p, const QRectF& box, const QColor& ink)
{
    QPainterPath arrow;
    const QPointF c = box.center();
    // In a box 10 wide, w is 2.2, so the arrow is 4.4 wide and 2.2 high.
    const double w = box.width() * 0.22;
    arrow.moveTo(c + QPointF(-w, -w / 2));
    arrow.lineTo(c + QPointF(w, -w / 2));
    arrow.lineTo(c + QPointF(0, w / 2));
    arrow.closeSubpath();
    p.fillPath(arrow, ink);
}

} // namespace

CanvasToolChip::CanvasToolChip(Glyph glyph, QString label, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_label(std::move(label))
{
    // A chip without an action leaves its presses to the class that made
    // it: the warp chip opens its menu on the press itself.
    new TapArea(
        this, [this](QPointF p) { return onTap && QRectF(rect()).contains(p) ? 0 : -1; },
        [this](int) {
            // Copied first, so that the action may replace onTap or destroy the chip while it
            // runs.
            const auto tap = onTap;
            tap();
        });
    setCursor(Qt::PointingHandCursor);
}

void CanvasToolChip::setSelected(bool selected)
{
    repaintOnChange(this, m_selected, selected);
}

void CanvasToolChip::setTrailing(const QString& number, bool dropDown)
{
    if (number == m_number && dropDown == m_dropDown)
        return;
    m_number = number;
    m_dropDown = dropDown;
    // Number and arrow both widen the size hint, so a repaint alone would leave the chip at its
    // old width.
    updateGeometry();
    update();
}

double CanvasToolChip::unit() const
{
    return GridProvider::of(this).u();
}

QSize CanvasToolChip::sizeHint() const
{
    const double u = unit();
    const GridTokens tokens = GridProvider::of(this);
    TextStyle style = tokens.textCaption();
    // Measured in the same bold weight as it is painted; a lighter font would give too small a
    // width.
    style.weight = 700;
    const QFontMetricsF metrics(style.font());
    // Left margin, glyph, gap, caption and right margin: at u = 10 that is 10 + 14 + 5 + 10 = 39
    // pixels plus the caption.
    double w = u + 1.4 * u + 0.5 * u + metrics.horizontalAdvance(m_label) + u;
    if (!m_number.isEmpty())
        w += 0.4 * u + metrics.horizontalAdvance(m_number);
    if (m_dropDown)
        w += 1.2 * u;
    // The taller of glyph and text sets the height: at u = 10 with text 12 high, 14 + 8 = 22.
    const double h = std::max(1.4 * u, metrics.height()) + 0.8 * u;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void CanvasToolChip::paintEvent(QPaintEvent*)
{
    const double u = unit();
    const GridTokens tokens = GridProvider::of(this);
    TextStyle style = tokens.textCaption();
    style.weight = 700;
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const QColor fill = QColor::fromRgba(m_selected ? palette::kAccent : kIdleFill);
    const QColor ink = m_selected ? QColor(Qt::black) : QColor::fromRgba(kIdleInk);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 4, 4);

    double x = u;
    const double mid = height() / 2.0;
    drawGlyph(p, m_glyph, QRectF(x, mid - 0.7 * u, 1.4 * u, 1.4 * u), ink);
    x += 1.4 * u + 0.5 * u;
    p.setFont(font);
    p.setPen(ink);
    // Centres the text on mid: with mid 11, ascent 12 and descent 4 the baseline is 15, and the
    // text spans 3 to 19.
    const double baseline = mid + (metrics.ascent() - metrics.descent()) / 2;
    p.drawText(QPointF(x, baseline), m_label);
    x += metrics.horizontalAdvance(m_label);
    if (!m_number.isEmpty()) {
        x += 0.4 * u;
        // While idle the number is white, set apart from the caption's idle ink.
        p.setPen(m_selected ? QColor(Qt::black) : QColor(Qt::white));
        p.drawText(QPointF(x, baseline), m_number);
        x += metrics.horizontalAdvance(m_number);
    }
    if (m_dropDown)
        drawDropArrow(p, QRectF(x + 0.1 * u, mid - 0.5 * u, u, u), ink);
}

bool CanvasToolChip::event(QEvent* event)
{
    // A change of u changes the size hint, so the layout has to ask for it again.
    if (event->type() == GridProvider::changeEventType())
        updateGeometry();
    return QWidget::event(event);
}

} // namespace velto
