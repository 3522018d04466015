/*
 * Draws text placed by its visible shape instead of by the font's line box: a single line centred
 * on its capitals, a wrapped block centred line by line, and a block moved left by the bearing of
 * its first letter. Size hints and painting use the same helpers for cap height, line step and
 * line breaking, which keeps the reserved size and the drawn text in agreement. Setters store the
 * value first, then ask for a new layout where the size can change, then repaint.
 */
#include "app/controls/text/optical_text.h"

#include "app/controls/text/font_metrics.h"
#include "app/controls/text/text_elision.h"
#include "app/controls/common/paint_helpers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Distance between baselines: the style's line height, or the font's own.
qreal lineStep(const TextStyle& style, const QFontMetricsF& fm)
{
    // With a height of 1.5 and a font size of 14 the step is 21.
    return style.height ? *style.height * style.fontSize() : fm.lineSpacing();
}

// Height of `n` lines without the leading above the first and below the last.
qreal blockHeight(int n, const TextStyle& style, const QFontMetricsF& fm)
{
    if (n <= 0)
        return 0;
    // Ascent 15, descent 4 and a step of 20 give three lines a height of 15 + 40 + 4 = 59.
    return fm.ascent() + (n - 1) * lineStep(style, fm) + fm.descent();
}

} // namespace

// --- CapCenteredText ---------------------------------------------------------

CapCenteredText::CapCenteredText(const QString& text, const TextStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_text(oneLine(text))
    , m_style(style.withHeight(1.0))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapCenteredText::setText(const QString& text)
{
    m_text = oneLine(text);
    updateGeometry();
    update();
}

void CapCenteredText::setStyle(const TextStyle& style)
{
    m_style = style.withHeight(1.0);
    updateGeometry();
    update();
}

qreal CapCenteredText::capTopInset(const TextStyle& style)
{
    const QFontMetricsF fm(style.withHeight(1.0).font());
    return fm.ascent() - kCapHeight * style.fontSize();
}

QSizeF CapCenteredText::boxSize(const QString& text, const TextStyle& style)
{
    const QFontMetricsF fm(style.withHeight(1.0).font());
    return {fm.horizontalAdvance(oneLine(text)), kCapHeight * style.fontSize()};
}

void CapCenteredText::paint(QPainter& painter, const QPointF& boxTopLeft, const QString& text, const TextStyle& style)
{
    painter.save();
    painter.setFont(style.font());
    painter.setPen(style.color);
    // drawText() takes the baseline, which is the bottom edge of the capitals' box.
    painter.drawText(QPointF(boxTopLeft.x(), boxTopLeft.y() + kCapHeight * style.fontSize()), oneLine(text));
    painter.restore();
}

qreal CapCenteredText::overflow() const
{
    const QFontMetricsF fm(m_style.font());
    // The larger of the parts above the capitals and below the baseline; sizeHint() adds it on
    // both sides so that the box stays centred. Ascent 15, capitals 11 and descent 5 give 5, and a
    // height of 21.
    return std::max({0.0, fm.ascent() - kCapHeight * m_style.fontSize(), fm.descent()});
}

QSize CapCenteredText::sizeHint() const
{
    const QSizeF box = boxSize(m_text, m_style);
    return QSize(ceilPx(box.width()), ceilPx(box.height() + 2 * overflow()));
}

void CapCenteredText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal boxHeight = kCapHeight * m_style.fontSize();
    paint(p, QPointF(0, (height() - boxHeight) / 2), m_text, m_style);
}

// --- OpticalCenterText -------------------------------------------------------

OpticalText::OpticalText(const QString& text, const TextStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void OpticalText::setText(const QString& text)
{
    m_text = text;
    textChanged();
    updateGeometry();
    update();
}

void OpticalText::setStyle(const TextStyle& style)
{
    m_style = style;
    textChanged();
    updateGeometry();
    update();
}

void OpticalCenterText::setMaxLines(std::optional<int> lines)
{
    // Zero or less becomes 1: lines() would otherwise pass a length of -1 to mid(), which means
    // the whole list. An empty value sets no limit.
    m_maxLines = lines && *lines < 1 ? std::optional<int>(1) : lines;
    updateGeometry();
    update();
}

void OpticalCenterText::setElide(bool elide)
{
    m_elide = elide;
    // Eliding changes neither the number of lines nor the hinted width, so no new layout is
    // needed.
    update();
}

void OpticalCenterText::setSoftWrap(bool softWrap)
{
    m_softWrap = softWrap;
    updateGeometry();
    update();
}

TextStyle OpticalCenterText::drawingStyle() const
{
    return m_style.withHeight(1.0);
}

QStringList OpticalCenterText::lines(qreal width) const
{
    return lines(width, false);
}

// Splits the text into paragraphs, wraps them, folds the surplus into the last allowed line and
// elides at the end. Measuring and drawing differ only in which function elides, so both get the
// same number of lines.
QStringList OpticalCenterText::lines(qreal width, bool drawing) const
{
    const QFont font = drawingStyle().font();
    const QFontMetricsF fm(font);
    QStringList out;
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        if (!m_softWrap || para.isEmpty()) {
            out.append(para);
            continue;
        }
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1.0, width));
            // The space left at a break would count in the width and push the centred line aside.
            out.append(para.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    bool cut = false;
    if (m_maxLines && out.size() > *m_maxLines) {
        // The last kept line carries the rest of the text, for the ellipsis.
        QStringList kept = out.mid(0, *m_maxLines - 1);
        // Five lines with a limit of three keep the first two and join the other three.
        kept.append(out.mid(*m_maxLines - 1).join(QLatin1Char(' ')));
        out = kept;
        cut = true;
    }
    if (m_elide) {
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (fm.horizontalAdvance(out[i]) > width || (cut && i == out.size() - 1))
                out[i] = drawing ? elideText(fm, out[i], width, this) : fm.elidedText(out[i], Qt::ElideRight, width);
        }
    }
    return out;
}

qreal OpticalCenterText::lineX(const QString& line, qreal width) const
{
    const QFontMetricsF fm(drawingStyle().font());
    // The advance includes the spacing after the last letter, so the line moves right by half of
    // it. An advance of 62 with a spacing of 2 in a width of 100 starts at 20 and leaves 20 free
    // on the right.
    return (width - fm.horizontalAdvance(line)) / 2 + m_style.spacing() / 2;
}

QSize OpticalCenterText::sizeHint() const
{
    const QFontMetricsF fm(drawingStyle().font());
    qreal w = 0;
    for (const QString& para : m_text.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(para));
    const int width = ceilPx(w);
    return QSize(width, heightForWidth(width));
}

QSize OpticalCenterText::minimumSizeHint() const
{
    const TextStyle style = drawingStyle();
    return QSize(0, ceilPx(blockHeight(1, style, QFontMetricsF(style.font()))));
}

int OpticalCenterText::heightForWidth(int width) const
{
    const TextStyle style = drawingStyle();
    const QFontMetricsF fm(style.font());
    return ceilPx(blockHeight(int(lines(width).size()), style, fm));
}

void OpticalCenterText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TextStyle style = drawingStyle();
    p.setFont(style.font());
    p.setPen(style.color);
    const QFontMetricsF fm(p.font());
    qreal baseline = fm.ascent();
    for (const QString& line : lines(width(), true)) {
        p.drawText(QPointF(lineX(line, width()), baseline), line);
        baseline += lineStep(style, fm);
    }
}

// --- OpticalLeftText ---------------------------------------------------------

qreal OpticalLeftText::shift() const
{
    return FontMetrics::leftBearing(m_text, m_style);
}

QSize OpticalLeftText::sizeHint() const
{
    // Layouts ask many times; only the text and the style change the answer.
    if (m_sizeHint)
        return *m_sizeHint;
    const QFontMetricsF fm(m_style.font());
    qreal w = 0;
    const QStringList paras = m_text.split(QLatin1Char('\n'));
    for (const QString& para : paras)
        w = std::max(w, fm.horizontalAdvance(para));
    // Painting moves the text left by shift(), so the width shrinks by as much; a negative bearing
    // widens it.
    m_sizeHint = QSize(ceilPx(w - shift()), ceilPx(blockHeight(int(paras.size()), m_style, fm)));
    return *m_sizeHint;
}

void OpticalLeftText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(m_style.font());
    p.setPen(m_style.color);
    const QFontMetricsF fm(p.font());
    qreal baseline = fm.ascent();
    for (const QString& para : m_text.split(QLatin1Char('\n'))) {
        // The bearing of the whole text's first character moves each paragraph alike.
        p.drawText(QPointF(-shift(), baseline), para);
        baseline += lineStep(m_style, fm);
    }
}

} // namespace velto
