/*
 * Draws styled text on a fixed grid of cells and lets mouse and keyboard select and copy it.
 * setText and setTextFont supply the text and the cell size, then renew the scroll ranges and
 * repaint. From there each position is arithmetic on m_cell, m_lineHeight and the scroll bar
 * values, in paintEvent one way and in offsetAt the other, so the two must agree. The selection is
 * two offsets into the whole text, m_anchor and m_cursor, which may stand in either order and are
 * sorted where they are read.
 */
#include "app/system/setup/diagnostics_text_view.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto {
namespace {

const QColor kSelection = QColor::fromRgba(0xFF3E4451);

// Scroll ranges are ints; a text this wide or tall is clipped at the end.
int toRange(qreal pixels)
{
    // The clamp works on the double, before the cast, because converting a value outside int's
    // range is undefined.
    return int(std::clamp(std::ceil(pixels), 0.0, double(std::numeric_limits<int>::max() / 2)));
}

} // namespace

DiagnosticsTextView::DiagnosticsTextView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
    setTextFont(font());
    m_text = diag::parseStyled(QString());
}

void DiagnosticsTextView::setTextFont(const QFont& font)
{
    m_font = font;
    m_bold = font;
    m_bold.setWeight(QFont::Bold);
    const QFontMetricsF metrics(m_font);
    // One advance stands for all columns, which holds only for a monospace font. The floor of 1
    // here and on the line height keeps the divisions in paintEvent and offsetAt away from zero.
    m_cell = std::max<qreal>(1, metrics.horizontalAdvance(u'M'));
    m_lineHeight = std::max<qreal>(1, metrics.lineSpacing() * 1.3);
    // Half of the room beyond the font's own height goes above the glyphs. With height 16, line
    // spacing 16 and ascent 12, a line is 20.8 high and its baseline lies at 2.4 + 12 = 14.4.
    m_ascent = (m_lineHeight - metrics.height()) / 2 + metrics.ascent();
    updateScrollBars();
    viewport()->update();
}

void DiagnosticsTextView::setText(diag::StyledText text)
{
    m_text = std::move(text);
    // Offsets into the old text may lie past the end of the new one, and selectedText would slice
    // with them.
    m_anchor = m_cursor = 0;
    updateScrollBars();
    viewport()->update();
}

void DiagnosticsTextView::updateScrollBars()
{
    const QSize size = viewport()->size();
    // One spare cell follows the longest line. With 100 columns of 8 pixels the width is 808, so a
    // viewport of 600 scrolls from 0 to 208.
    const qreal width = qreal(m_text.longestLine()) * m_cell + m_cell;
    const qreal height = qreal(m_text.lineCount()) * m_lineHeight;
    horizontalScrollBar()->setRange(0, std::max(0, toRange(width) - size.width()));
    horizontalScrollBar()->setPageStep(size.width());
    horizontalScrollBar()->setSingleStep(toRange(m_cell * 4));
    verticalScrollBar()->setRange(0, std::max(0, toRange(height) - size.height()));
    verticalScrollBar()->setPageStep(size.height());
    verticalScrollBar()->setSingleStep(toRange(m_lineHeight));
}

void DiagnosticsTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void DiagnosticsTextView::scrollContentsBy(int, int)
{
    // paintEvent reads the scroll values itself, so no pixels are moved and a repaint is enough.
    viewport()->update();
}

void DiagnosticsTextView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.setClipRect(event->rect());
    const qreal left = horizontalScrollBar()->value();
    const qreal top = verticalScrollBar()->value();
    const QRectF area = event->rect();
    const qsizetype lines = m_text.lineCount();
    const qsizetype first = std::clamp<qsizetype>(qsizetype((top + area.top()) / m_lineHeight), 0, lines);
    const qsizetype last = std::clamp<qsizetype>(qsizetype(std::ceil((top + area.bottom()) / m_lineHeight)) + 1, 0, lines);
    const qsizetype selFrom = std::min(m_anchor, m_cursor);
    const qsizetype selTo = std::max(m_anchor, m_cursor);
    const auto& spans = m_text.spans();
    for (qsizetype n = first; n < last; ++n) {
        const qsizetype start = m_text.lineStart(n);
        const qsizetype length = m_text.line(n).size();
        const qreal y = qreal(n) * m_lineHeight - top;
        // The cells in sight, one more on each side for a glyph that overhangs.
        qsizetype from = std::clamp<qsizetype>(qsizetype((left + area.left()) / m_cell) - 1, 0, length);
        const qsizetype to = std::clamp<qsizetype>(qsizetype(std::ceil((left + area.right()) / m_cell)) + 1, 0, length);
        // Never start inside a surrogate pair.
        if (from > 0 && from < length && m_text.text()[start + from].isLowSurrogate())
            --from;
        // An end of the line that is selected counts too, hence <= on the left side: a selection
        // starting right after the last character still marks this line.
        if (selFrom < selTo && selFrom <= start + length && selTo > start) {
            const qsizetype a = std::max(selFrom, start) - start;
            // The extra 1 gives the line break a cell of its own. For a line of 3 characters at
            // offset 10 and a selection from 12 to 20, a is 2 and b is 4, so the last character
            // and the cell after it are filled.
            const qsizetype b = std::min(selTo, start + length + 1) - start;
            p.fillRect(QRectF(qreal(a) * m_cell - left, y, qreal(b - a) * m_cell, m_lineHeight), kSelection);
        }
        for (qsizetype k = m_text.spanAt(start + from); k < spans.size() && spans[k].start < start + to; ++k) {
            const diag::StyledSpan& span = spans[k];
            // The span is cut to the columns in sight, so a very long span still makes only a
            // short string to draw.
            const qsizetype a = std::max(span.start, start + from);
            const qsizetype b = std::min(span.start + span.length, start + to);
            if (b <= a)
                continue;
            p.setFont(span.weight >= 700 ? m_bold : m_font);
            p.setPen(QColor::fromRgba(span.color));
            p.drawText(QPointF(qreal(a - start) * m_cell - left, y + m_ascent),
                       QStringView(m_text.text()).sliced(a, b - a).toString());
        }
    }
}

qsizetype DiagnosticsTextView::offsetAt(QPointF point) const
{
    const qreal x = point.x() + horizontalScrollBar()->value();
    const qreal y = point.y() + verticalScrollBar()->value();
    // Points above or below the text land on the first or last line, so a drag that leaves the
    // viewport still gives a usable offset. The clamp needs at least one line to exist.
    const qsizetype n = std::clamp<qsizetype>(qsizetype(std::floor(y / m_lineHeight)), 0, m_text.lineCount() - 1);
    const qsizetype length = m_text.line(n).size();
    // Rounding picks the nearer cell edge: with cells of 8 pixels, x = 11 gives column 1 and x =
    // 13 gives column 2.
    const qsizetype column = std::clamp<qsizetype>(qsizetype(std::lround(std::max(0.0, x) / m_cell)), 0, length);
    return m_text.lineStart(n) + column;
}

qsizetype DiagnosticsTextView::lineOf(qsizetype offset) const
{
    // Binary search for the last line that starts at or before the offset.
    qsizetype lo = 0;
    qsizetype hi = m_text.lineCount() - 1;
    while (lo < hi) {
        // The midpoint rounds up because lo = mid must make progress: with lo 0 and hi 1, rounding
        // down would give 0 again and never end.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (m_text.lineStart(mid) <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

QString DiagnosticsTextView::selectedText() const
{
    const qsizetype a = std::min(m_anchor, m_cursor);
    const qsizetype b = std::max(m_anchor, m_cursor);
    return m_text.text().sliced(a, b - a);
}

void DiagnosticsTextView::selectAll()
{
    m_anchor = 0;
    m_cursor = m_text.text().size();
    viewport()->update();
}

void DiagnosticsTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_cursor = offsetAt(event->position());
    // With Shift held the anchor stays, so the click extends the selection from where it began.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    viewport()->update();
}

void DiagnosticsTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    // Only the cursor follows the drag; the anchor stays where the press put it.
    m_cursor = offsetAt(event->position());
    viewport()->update();
}

void DiagnosticsTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // The whole line: a word would need the text's own idea of words.
    const qsizetype n = lineOf(offsetAt(event->position()));
    m_anchor = m_text.lineStart(n);
    // The line break is left out, so copying the line adds no newline.
    m_cursor = m_anchor + m_text.line(n).size();
    viewport()->update();
}

void DiagnosticsTextView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (event == QKeySequence::Copy) {
        // Without a selection the clipboard keeps what it had, though the key still counts as
        // handled.
        if (hasSelection())
            QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace velto
