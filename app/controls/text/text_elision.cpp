/*
 * Cuts text to the room it has, with an ellipsis on one line or by clipping wrapped lines at a
 * box, and reports each cut to one shared callback. Both drawing paths read that callback through
 * probe(), and setElisionProbe replaces it. While it is empty, cuts go unreported.
 */
#include "app/controls/text/text_elision.h"

#include <QPainter>
#include <QTextLayout>

namespace velto {
namespace {

ElisionProbe& probe()
{
    static ElisionProbe instance;
    return instance;
}

} // namespace

QString elideText(const QFontMetricsF& metrics, const QString& text, qreal width, const QWidget* by)
{
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    if (shown != text && probe())
        probe()(by, text, shown);
    return shown;
}

void drawWrappedText(QPainter& painter, const QRectF& box, Qt::Alignment align, const QString& text, qreal lineHeight,
                     const QWidget* by)
{
    const QFontMetricsF fm(painter.font(), painter.device());
    const qreal step = lineHeight > 0 ? lineHeight : fm.lineSpacing();
    QTextLayout layout(text, painter.font(), painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<QTextLine> lines;
    layout.beginLayout();
    // Each line needs its width before the next is created, since the width decides where the
    // following line's text starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        lines << line;
    }
    layout.endLayout();
    const qreal height = qreal(lines.size()) * step;
    qreal top = box.top();
    // Text taller than the box overflows by alignment: three 20 px lines centred in 40 px start at
    // -10, so only the middle one is whole.
    if (align & Qt::AlignBottom)
        top = box.bottom() - height;
    else if (align & Qt::AlignVCenter)
        top = box.center().y() - height / 2;
    QString shown;
    bool cut = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QTextLine& line = lines[i];
        const qreal width = line.naturalTextWidth();
        qreal x = box.left();
        if (align & Qt::AlignHCenter)
            x += (box.width() - width) / 2;
        else if (align & Qt::AlignRight)
            x += box.width() - width;
        // The font's own height sits in the middle of each line's step.
        const qreal y = top + qreal(i) * step;
        line.setPosition(QPointF(x, y + (step - fm.height()) / 2));
        // Half a pixel of tolerance keeps rounding in the metrics from counting as a cut.
        const bool whole = y >= box.top() - 0.5 && y + step <= box.bottom() + 0.5 && width <= box.width() + 0.5;
        if (whole)
            shown += text.mid(line.textStart(), line.textLength());
        cut = cut || !whole;
    }
    painter.save();
    // Intersecting keeps any clip the caller has already set.
    painter.setClipRect(box, Qt::IntersectClip);
    layout.draw(&painter, QPointF(0, 0));
    painter.restore();
    if (cut && probe())
        probe()(by, text, shown.trimmed());
}

void setElisionProbe(ElisionProbe probe_)
{
    probe() = std::move(probe_);
}

} // namespace velto
