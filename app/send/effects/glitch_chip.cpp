/*
 * Holds the measuring and drawing that the glitch card's chips and labels share, as free functions
 * without state. Sizing and painting take their font from the same style function, so a box made
 * by chipSize() fits the text that paintChip() centres in it.
 */
#include "app/send/effects/glitch_chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velto::glitch {

TextStyle chipTextStyle(const GridTokens& tokens)
{
    TextStyle style = tokens.textLabel();
    style.weight = 700;
    return style;
}

QSizeF chipSize(const GridTokens& tokens, const QStringList& texts, qreal padH, qreal padV)
{
    const QFontMetricsF metrics(chipTextStyle(tokens).font());
    // Starting from 0, an empty list gives a box of padding alone.
    qreal widest = 0;
    for (const QString& t : texts)
        widest = std::max(widest, metrics.horizontalAdvance(t));
    return {widest + 2 * padH, metrics.height() + 2 * padV};
}

void paintChip(QPainter& p, const QRectF& box, const QString& text, const ChipColors& colors,
               const GridTokens& tokens)
{
    QPainterPath path;
    // The inset of half a pixel keeps the 1-pixel border within `box`.
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kChipRadius, kChipRadius);
    p.setPen(QPen(QColor::fromRgba(colors.border), 1));
    p.setBrush(QColor::fromRgba(colors.face));
    p.drawPath(path);
    p.setFont(chipTextStyle(tokens).font());
    p.setPen(QColor::fromRgba(colors.text));
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

qreal labelBlockHeight(const GridTokens& tokens)
{
    return tokens.labelLineHeight() + 0.5 * tokens.u();
}

void paintLabel(QPainter& p, const QString& label, qreal width, const GridTokens& tokens)
{
    const TextStyle style = tokens.textLabel();
    const qreal left = 0.5 * tokens.u();
    p.setFont(style.font());
    p.setPen(style.color);
    // A width below the indent gives an empty rectangle, not one of negative width.
    p.drawText(QRectF(left, 0, std::max<qreal>(0, width - left), tokens.labelLineHeight()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
}

} // namespace velto::glitch
