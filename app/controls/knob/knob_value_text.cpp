#include "app/controls/knob/knob_value_text.h"
#include "app/controls/common/palette.h"

#include "app/controls/text/mono_font.h"
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QRectF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velto {

namespace {

constexpr QRgb kValueColour = palette::kSecondary;
constexpr QRgb kCapturedColour = palette::kAccent;
constexpr QRgb kZerosColour = palette::kIdleOutline;

// What the value text's face measures and shapes. Measuring and drawing
// lay text out again each time, and a stream shows the same few pieces over
// and over in one face, so each is laid out once for that face.
class FaceMeasures {
public:
    // The last faces used, the latest first: a knob and the copy in its
    // drag bar may show their values in two faces, frame after frame.
    static FaceMeasures& of(const QFont& font)
    {
        constexpr size_t kKeptFaces = 4;
        static std::vector<std::unique_ptr<FaceMeasures>> kept;
        auto held = std::find_if(kept.begin(), kept.end(), [&](const auto& face) { return face->m_font == font; });
        if (held == kept.begin() && held != kept.end())
            return *kept.front();
        std::unique_ptr<FaceMeasures> face;
        if (held != kept.end()) {
            face = std::move(*held);
            kept.erase(held);
        } else {
            face = std::make_unique<FaceMeasures>(font);
            if (kept.size() >= kKeptFaces)
                kept.pop_back();
        }
        kept.insert(kept.begin(), std::move(face));
        return *kept.front();
    }

    // A piece's advance and its glyphs, placed from its pen position.
    struct Piece {
        double advance = 0.0;
        QList<QGlyphRun> glyphs;
        // Whether drawText's own reading of the direction would lay it out
        // right to left.
        bool rightToLeft = false;
    };

    // Ascent less descent.
    double rise() const { return m_rise; }
    const Piece& piece(const QString& text)
    {
        constexpr qsizetype kKeptPieces = 512;
        if (m_pieces.size() >= kKeptPieces)
            m_pieces.clear();
        auto kept = m_pieces.constFind(text);
        if (kept == m_pieces.constEnd()) {
            std::optional<Piece> made = composed(text);
            kept = m_pieces.insert(text, made ? std::move(*made) : laidOut(text));
        }
        return *kept;
    }

    explicit FaceMeasures(const QFont& font)
        : m_font(font)
    {
        const QFontMetricsF metrics(font);
        m_rise = metrics.ascent() - metrics.descent();
        m_composes = composesAsLaidOut();
    }

private:
    // One character's glyph, laid out alone.
    struct Glyph {
        QRawFont font;
        quint32 index = 0;
        QPointF offset;
        double advance = 0.0;
    };

    // The characters a value shows. Where the face lays each pair of them
    // out as the two alone side by side (no kerning, no shaping), a piece is
    // put together from its characters instead of being laid out.
    static QString valueCharacters() { return QStringLiteral("0123456789.+-"); }

    std::optional<Glyph> glyphOf(QChar c) const
    {
        const Piece alone = laidOut(QString(c));
        if (alone.glyphs.size() != 1 || alone.glyphs.front().glyphIndexes().size() != 1)
            return std::nullopt;
        const QGlyphRun& run = alone.glyphs.front();
        return Glyph{run.rawFont(), run.glyphIndexes().front(), run.positions().front(), alone.advance};
    }

    bool composesAsLaidOut()
    {
        if (m_font.underline() || m_font.overline() || m_font.strikeOut())
            return false;
        const QString chars = valueCharacters();
        for (QChar c : chars) {
            const std::optional<Glyph> glyph = glyphOf(c);
            if (!glyph)
                return false;
            m_glyphs.insert(c, *glyph);
        }
        QString pairs;
        for (QChar a : chars) {
            for (QChar b : chars)
                pairs += QString(a) + b;
        }
        const std::optional<Piece> made = composed(pairs, true);
        const Piece laid = laidOut(pairs);
        if (!made || made->advance != laid.advance || made->glyphs.size() != laid.glyphs.size())
            return false;
        for (qsizetype i = 0; i < laid.glyphs.size(); ++i) {
            const QGlyphRun& a = made->glyphs.at(i);
            const QGlyphRun& b = laid.glyphs.at(i);
            if (a.rawFont() != b.rawFont() || a.glyphIndexes() != b.glyphIndexes() || a.positions() != b.positions())
                return false;
        }
        return true;
    }

    // The piece from its characters' glyphs, a run for each font in turn;
    // none where that does not hold for it.
    std::optional<Piece> composed(const QString& text, bool probing = false) const
    {
        if (!probing && !m_composes)
            return std::nullopt;
        Piece piece;
        QList<quint32> indexes;
        QList<QPointF> positions;
        QRawFont runFont;
        auto endRun = [&] {
            if (indexes.isEmpty())
                return;
            QGlyphRun run;
            run.setRawFont(runFont);
            run.setGlyphIndexes(indexes);
            run.setPositions(positions);
            piece.glyphs << run;
            indexes.clear();
            positions.clear();
        };
        double x = 0.0;
        for (QChar c : text) {
            const auto glyph = m_glyphs.constFind(c);
            if (glyph == m_glyphs.constEnd())
                return std::nullopt;
            if (!indexes.isEmpty() && glyph->font != runFont)
                endRun();
            runFont = glyph->font;
            indexes << glyph->index;
            positions << QPointF(x + glyph->offset.x(), glyph->offset.y());
            x += glyph->advance;
        }
        endRun();
        piece.advance = x;
        return piece;
    }

    // The glyphs drawText(QPointF, text) draws, their positions taken from
    // its pen position: the baseline at 0, the first pen position at 0. The
    // line's advance is the one QFontMetricsF measures, from one shaping.
    Piece laidOut(const QString& text) const
    {
        QTextLayout layout(text, m_font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0.0, 0.0));
        layout.endLayout();
        QList<QGlyphRun> runs = layout.glyphRuns();
        const double baseline = line.ascent();
        for (QGlyphRun& run : runs) {
            QList<QPointF> at = run.positions();
            for (QPointF& p : at)
                p.ry() -= baseline;
            run.setPositions(at);
        }
        return {line.horizontalAdvance(), std::move(runs), text.isRightToLeft()};
    }

    QFont m_font;
    double m_rise = 0.0;
    QHash<QChar, Glyph> m_glyphs;
    bool m_composes = false;
    QHash<QString, Piece> m_pieces;
};

// QPainter::drawText starts a line at its pen position in whole 64ths of a
// pixel, cut towards zero; the glyphs kept are drawn from the same place.
double penPosition(double x)
{
    return std::trunc(x * 64.0) / 64.0;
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
    FaceMeasures& face = FaceMeasures::of(font);
    const ValueTextParts parts = splitValueText(text);
    const QColor value = QColor::fromRgba(snapCaptured ? kCapturedColour : kValueColour);
    const double baseline = content.center().y() + face.rise() / 2.0;
    // The glyphs kept hold for a font sized in pixels, laid out left to
    // right; anything else is drawn as drawText lays it out.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const bool keptFace = font.pixelSize() > 0 && direction != Qt::RightToLeft;

    painter.save();
    bool fontSet = false;
    // Right-aligned: lay the pieces out from the right edge back.
    double x = content.right();
    const std::pair<const QString*, QColor> pieces[] = {
        {&parts.rest, value}, {&parts.zeros, QColor::fromRgba(kZerosColour)}, {&parts.sign, value}};
    for (const auto& [shown, colour] : pieces) {
        // An empty piece draws nothing and moves nothing.
        if (shown->isEmpty())
            continue;
        const FaceMeasures::Piece& piece = face.piece(*shown);
        x -= piece.advance;
        painter.setPen(colour);
        if (!keptFace || (direction == Qt::LayoutDirectionAuto && piece.rightToLeft)) {
            if (!fontSet)
                painter.setFont(font);
            fontSet = true;
            painter.drawText(QPointF(x, baseline), *shown);
            continue;
        }
        const QPointF at(penPosition(x), baseline);
        for (const QGlyphRun& run : piece.glyphs)
            painter.drawGlyphRun(at, run);
    }
    painter.restore();
}

} // namespace velto
