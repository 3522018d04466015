#include "app/controls/knob/knob_value_text.h"
#include "app/controls/common/palette.h"

#include "app/controls/text/mono_font.h"
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRectF>

#include <optional>
#include <utility>

namespace velto {

namespace {

constexpr QRgb kValueColour = palette::kSecondary;
constexpr QRgb kCapturedColour = palette::kAccent;
constexpr QRgb kZerosColour = palette::kIdleOutline;

// What the value text's face measures. Measuring lays text out as drawing
// it does, and a stream shows the same few pieces over and over in one face,
// so each is measured once for that face.
class FaceMeasures {
public:
    static FaceMeasures& of(const QFont& font)
    {
        static std::optional<FaceMeasures> last;
        if (!last || last->m_font != font)
            last.emplace(font);
        return *last;
    }

    // Ascent less descent.
    double rise() const { return m_rise; }
    double advance(const QString& piece)
    {
        constexpr qsizetype kKeptPieces = 512;
        if (m_advances.size() >= kKeptPieces)
            m_advances.clear();
        auto kept = m_advances.constFind(piece);
        if (kept == m_advances.constEnd())
            kept = m_advances.insert(piece, m_metrics.horizontalAdvance(piece));
        return *kept;
    }

    explicit FaceMeasures(const QFont& font)
        : m_font(font), m_metrics(font), m_rise(m_metrics.ascent() - m_metrics.descent())
    {
    }

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    double m_rise;
    QHash<QString, double> m_advances;
};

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
    FaceMeasures& face = FaceMeasures::of(font);
    const ValueTextParts parts = splitValueText(text);
    const QColor value = QColor::fromRgba(snapCaptured ? kCapturedColour : kValueColour);
    const double baseline = content.center().y() + face.rise() / 2.0;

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
        x -= face.advance(*piece);
        painter.setPen(colour);
        painter.drawText(QPointF(x, baseline), *piece);
    }
    painter.restore();
}

} // namespace velto
