#pragma once

// The diagnostics text on a grid of monospace cells, as a terminal shows it.
// Only the lines in sight are drawn, and of a long line only the cells in
// sight, so a text of megabytes on one line costs no more to show than a
// screenful: nothing is laid out ahead.
#include "app/formats/diagnostics_text.h"

#include <QAbstractScrollArea>
#include <QFont>

namespace velto {

class DiagnosticsTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DiagnosticsTextView(QWidget* parent = nullptr);

    // Replaces the text; the scroll positions stay where they can.
    void setText(diag::StyledText text);
    const diag::StyledText& styled() const { return m_text; }
    // What is shown, without colours.
    const QString& plainText() const { return m_text.text(); }

    void setTextFont(const QFont& font);
    qreal lineHeight() const { return m_lineHeight; }
    qreal cellWidth() const { return m_cell; }

    bool hasSelection() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    void selectAll();
    // The text offset under a point of the viewport, to the nearest cell edge.
    qsizetype offsetAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    qsizetype lineOf(qsizetype offset) const;

    diag::StyledText m_text;
    QFont m_font;
    QFont m_bold;
    qreal m_cell = 8;
    qreal m_lineHeight = 16;
    qreal m_ascent = 12;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
};

} // namespace velto
