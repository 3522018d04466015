#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QTextLayout;

namespace velto {

// A knob's caption, drawn as drawText(box, AlignHCenter | AlignTop |
// TextSingleLine, label) draws it, pixel for pixel, from a line laid out
// once for the painter's font and device: a stream repaints the knob every
// frame, and shaping the label again each time costs more than drawing it.
class KnobCaptionLine {
public:
    KnobCaptionLine();
    ~KnobCaptionLine();

    // Draws with the painter's font, pen and hints; lays the line out again
    // only for another label, font, device resolution or direction.
    void draw(QPainter& painter, const QRectF& box, const QString& label);

private:
    bool isFor(const QString& label, const QPainter& painter) const;
    void layOut(const QString& label, const QPainter& painter);

    QString m_label;
    QFont m_font;
    int m_dpi = 0;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    // Null where drawText does more than one plain line (line breaks, tabs,
    // decorations): those go to drawText itself.
    std::unique_ptr<QTextLayout> m_layout;
    // The line's glyphs, placed from where the line is drawn.
    QList<QGlyphRun> m_glyphs;
    QSizeF m_bounds;
};

} // namespace velto
