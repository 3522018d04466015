#pragma once

#include <QFontMetricsF>
#include <QString>

#include <functional>

class QPainter;
class QRectF;
class QWidget;

namespace velto {

// Cuts `text` to `width` with an ellipsis at the end. Every element of the
// kit cuts its text here, so that a check can see each cut it makes.
[[nodiscard]] QString elideText(const QFontMetricsF& metrics, const QString& text, qreal width,
                                const QWidget* by = nullptr);

// Draws `text` in the painter's font, wrapped at word breaks into `box`,
// one line every `lineHeight` px (the font's own spacing when 0), aligned
// by `align`. What does not fit is cut at the box's edge, and the cut is
// reported as an ellipsis is, with the lines that were shown whole.
void drawWrappedText(QPainter& painter, const QRectF& box, Qt::Alignment align, const QString& text,
                     qreal lineHeight = 0, const QWidget* by = nullptr);

// Called with the element, the whole text and what was shown, at every cut
// while it is set (tests only; one at a time).
using ElisionProbe = std::function<void(const QWidget* by, const QString& text, const QString& shown)>;
void setElisionProbe(ElisionProbe probe);

} // namespace velto
