#include "app/controls/knob/knob_value_text.h"
#include "app/controls/common/palette.h"

#include "app/controls/text/mono_font.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

#include <QHash>

#include <optional>
#include <utility>

namespace velto {

namespace {

constexpr QRgb kValueColour = palette::kSecondary;
constexpr QRgb kCapturedColour = palette::kAccent;
constexpr QRgb kZerosColour = palette::kIdleOutline;

// Measuring a piece lays it out as drawing it does. A stream shows the same
// few pieces over and over in one face, so each is measured once.
double advanceOf(const QFontMetricsF& metrics, const QFont& font, const QString& piece)
{
    constexpr qsizetype kKeptPieces = 512;
    static std::optional<QFont> measuredFont;
    static QHash<QString, double> advances;
    if (measuredFont != font || advances.size() >= kKeptPieces) {
        measuredFont = font;
        advances.clear();
    }
    auto kept = advances.constFind(piece);
    if (kept == advances.constEnd())
        kept = advances.insert(piece, metrics.horizontalAdvance(piece));
    return *kept;
}

} // namespace

ValueTextParts splitValueText(const QString& text)
{
    ValueTextParts parts;
    qsizetype i = 0;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        parts.sign = text.left(1);
        i = 1;
    }
    qsizetype end = i;
    while (end < text.size() - 1 && text.at(end) == QLatin1Char('0') && text.at(end + 1) != QLatin1Char('.'))
        ++end;
    parts.zeros = text.mid(i, end - i);
    parts.rest = text.mid(end);
    return parts;
}

QFont knobValueFont(double pixelSize)
{
    QFont font = monoFont(qMax(1, int(pixelSize + 0.5)));
    font.setWeight(QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.0);
    // Digits, points and signs need no shaping, and the monospaced face has
    // no kerning for them: the glyphs and advances are the shaper's, at a
    // fraction of its cost, which the field's relayout and the centre's
    // paint pay on every value a stream shows.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void paintKnobValueText(QPainter& painter, const QRectF& content, const QString& text, const QFont& font,
                        bool snapCaptured)
{
    const QFontMetricsF metrics(font);
    // Every value of a stream asks for the same face's ascent and descent.
    static std::optional<std::pair<QFont, double>> lastRise;
    if (!lastRise || lastRise->first != font)
        lastRise.emplace(font, metrics.ascent() - metrics.descent());
    const ValueTextParts parts = splitValueText(text);
    const QColor value = QColor::fromRgba(snapCaptured ? kCapturedColour : kValueColour);
    const double baseline = content.center().y() + lastRise->second / 2.0;

    painter.save();
    painter.setFont(font);
    // Right-aligned: lay the pieces out from the right edge back.
    double x = content.right();
    const std::pair<const QString*, QColor> pieces[] = {
        {&parts.rest, value}, {&parts.zeros, QColor::fromRgba(kZerosColour)}, {&parts.sign, value}};
    for (const auto& [piece, colour] : pieces) {
        // An empty piece draws nothing and moves nothing.
        if (piece->isEmpty())
            continue;
        x -= advanceOf(metrics, font, *piece);
        painter.setPen(colour);
        painter.drawText(QPointF(x, baseline), *piece);
    }
    painter.restore();
}

} // namespace velto
