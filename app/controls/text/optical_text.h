#pragma once

#include "app/controls/text/text_style.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace velto {

// Text elements that place text by its ink rather than its font box. All
// lay text out without the line height above the first line's ascent and
// below the last line's descent, so one line is exactly ascent + descent.

// Centres on the capitals: a box as wide as the text and 0.69 x size high
// whose bottom is the baseline. The widget adds equal room above and below
// that box for ascenders and descenders, so centring the widget still
// centres the capitals and nothing is clipped.
class CapCenteredText : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCapHeight = 0.69;

    explicit CapCenteredText(const QString& text = {}, const TextStyle& style = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setStyle(const TextStyle& style);
    QString text() const { return m_text; }

    // Distance from the top of a line of this style to the top of its
    // capitals.
    static qreal capTopInset(const TextStyle& style);
    // The cap box: measured width x 0.69 x size.
    static QSizeF boxSize(const QString& text, const TextStyle& style);
    // Draws the text with the cap box's top-left at `boxTopLeft`.
    static void paint(QPainter& painter, const QPointF& boxTopLeft, const QString& text, const TextStyle& style);

    // Room above and below the cap box inside the widget.
    qreal overflow() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    TextStyle m_style;
};

// The text and style of a block of text placed by its ink: as wide as its
// parent lets it be, as high as its lines. A change lays it out again.
class OpticalText : public QWidget {
    Q_OBJECT
public:
    explicit OpticalText(const QString& text = {}, const TextStyle& style = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setStyle(const TextStyle& style);
    QString text() const { return m_text; }

protected:
    // Before the new layout, for what a subclass measured of the old text.
    virtual void textChanged() {}

    QString m_text;
    TextStyle m_style;
};

// Centred text at line height 1, moved right by half the letter spacing so
// that the spacing after the last letter does not shift the optical centre.
class OpticalCenterText : public OpticalText {
    Q_OBJECT
public:
    using OpticalText::OpticalText;

    void setMaxLines(std::optional<int> lines);
    void setElide(bool elide);       // an ellipsis where the text is cut
    void setSoftWrap(bool softWrap); // break lines at the width

    // The lines as drawn in `width`, after wrapping, the line limit and the
    // ellipsis.
    QStringList lines(qreal width) const;
    // Horizontal position of a line drawn in `width`.
    qreal lineX(const QString& line, qreal width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle drawingStyle() const;
    // While drawing, each cut is reported.
    QStringList lines(qreal width, bool drawing) const;
    std::optional<int> m_maxLines;
    bool m_elide = false;
    bool m_softWrap = true;
};

// Text whose first glyph's ink, not its advance box, starts at the left
// edge (see FontMetrics::leftBearing).
class OpticalLeftText : public OpticalText {
    Q_OBJECT
public:
    using OpticalText::OpticalText;

    // How far the text is drawn left of the widget's edge.
    qreal shift() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void textChanged() override { m_sizeHint.reset(); }

private:
    mutable std::optional<QSize> m_sizeHint;
};

} // namespace velto
