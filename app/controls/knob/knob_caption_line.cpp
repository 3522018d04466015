#include "app/controls/knob/knob_caption_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

constexpr int kFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;

bool needsFullTextLayout(const QString& label, const QFont& font)
{
    if (font.underline() || font.overline() || font.strikeOut())
        return true;
    return std::any_of(label.begin(), label.end(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    });
}

} // namespace

KnobCaptionLine::KnobCaptionLine() = default;
KnobCaptionLine::~KnobCaptionLine() = default;

bool KnobCaptionLine::isFor(const QString& label, const QPainter& p) const
{
    return m_dpi != 0 && m_label == label && m_font == p.font() && m_dpi == p.device()->logicalDpiY()
        && m_direction == p.layoutDirection();
}

void KnobCaptionLine::layOut(const QString& label, const QPainter& p)
{
    m_label = label;
    m_font = p.font();
    m_dpi = p.device()->logicalDpiY();
    m_direction = p.layoutDirection();
    m_layout.reset();
    m_glyphs.clear();
    if (label.isEmpty() || needsFullTextLayout(label, m_font))
        return;
    auto layout = std::make_unique<QTextLayout>(label, m_font, p.device());
    QTextOption option;
    option.setTextDirection(m_direction);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine first = layout->createLine();
    // As wide as drawText makes a line that does not wrap.
    first.setLineWidth(0x01000000);
    first.setPosition(QPointF(0.0, 0.0));
    const bool one = !layout->createLine().isValid();
    layout->endLayout();
    if (!one)
        return;
    m_bounds = QFontMetricsF(m_font).boundingRect(QRectF(), kFlags, label).size();
    m_glyphs = layout->glyphRuns();
    m_layout = std::move(layout);
}

void KnobCaptionLine::draw(QPainter& p, const QRectF& box, const QString& label)
{
    if (!isFor(label, p))
        layOut(label, p);
    if (!m_layout) {
        p.drawText(box, kFlags, label);
        return;
    }
    // Clipped to the box where the line's bounds leave it, as drawText
    // clips; both centred on the box as drawText centres them.
    const bool clip = !box.contains(
        QRectF(box.x() + (box.width() - m_bounds.width()) / 2.0, box.y(), m_bounds.width(), m_bounds.height()));
    if (clip) {
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
    }
    // The line's own glyphs, as QTextLine::draw draws them: from where it
    // is drawn in whole 64ths of a pixel, cut towards zero, without laying
    // the line out into items again.
    const QTextLine line = m_layout->lineAt(0);
    const QPointF at(box.x() + (box.width() - line.horizontalAdvance()) / 2.0, box.y());
    const QPointF from(std::trunc(at.x() * 64.0) / 64.0, std::trunc(at.y() * 64.0) / 64.0);
    for (const QGlyphRun& run : m_glyphs)
        p.drawGlyphRun(from, run);
    if (clip)
        p.restore();
}

} // namespace velto
