/*
 * Turns diagnostics replies into text that can be shown. ChunkAssembler::accept() reads sequence,
 * index and count with counted(), decodes the data with decodeChunk() and joins the slots once
 * they are filled. The joined text can then go to parseAnsi() for styled runs or to stripAnsi()
 * for bare text; neither keeps state between calls, while the assembler holds one batch at a time.
 */
#include "app/system/diagnostics_text.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace velto::diag {
namespace {

// Codes 30 to 37 pick from the normal row and 90 to 97 from the bright one: 31 gives normal[1], 94
// gives bright[4]. Other codes give nothing, and parseAnsi() then keeps the colour it has.
std::optional<QRgb> sgrColor(int code)
{
    static constexpr QRgb normal[] = {0xFF5C6370, 0xFFE06C75, 0xFF98C379, 0xFFE5C07B,
                                      0xFF61AFEF, 0xFFC678DD, 0xFF56B6C2, 0xFFCBCDD3};
    static constexpr QRgb bright[] = {0xFF7F8694, 0xFFFF7B86, 0xFFB5E08F, 0xFFF5D08C,
                                      0xFF7CC2FF, 0xFFD68BF0, 0xFF6FD3DF, 0xFFF0F1F5};
    if (code >= 30 && code <= 37)
        return normal[code - 30];
    if (code >= 90 && code <= 97)
        return bright[code - 90];
    return std::nullopt;
}

} // namespace

qint64 counted(const OscArg& arg)
{
    if (arg.isInt())
        return arg.toInt();
    if (arg.isReal()) {
        const double v = std::trunc(arg.toReal());
        // Within this bound a double holds every integer exactly and the cast cannot overflow; 3.9
        // gives 3, while NaN and infinity give -1.
        if (!std::isfinite(v) || std::abs(v) > 9.0e15)
            return -1;
        return qint64(v);
    }
    return -1;
}

QString decodeChunk(const OscArgs& args, qsizetype index)
{
    QString text;
    if (index < args.size()) {
        const OscArg& a = args[index];
        if (a.isBlob()) {
            const QByteArray& bytes = a.toBlob();
            text.reserve(bytes.size());
            // Through uchar, as a signed char would turn byte 0xE9 into a negative code instead of
            // U+00E9.
            for (char c : bytes)
                text += QChar(uchar(c));
        } else if (a.isString()) {
            text = a.toString();
        } else {
            text = a.toText();
        }
    }
    text.remove(QChar(0));
    return text;
}

std::optional<QString> ChunkAssembler::accept(const OscArgs& args)
{
    if (args.size() < 4)
        return std::nullopt;
    const qint64 s = counted(args[0]);
    const qint64 i = counted(args[1]);
    const qint64 n = counted(args[2]);
    if (n <= 0 || i < 0 || i >= n || n > kMaxChunks)
        return std::nullopt;
    // With 20 as the current number, 5 to 19 are dropped and 4 starts a new batch.
    const qint64 c = m_sequence;
    // Late answers to earlier requests; a number far below is a device that
    // started counting again.
    if (s < c && c - s <= 15)
        return std::nullopt;
    // A changed count also restarts the batch, so the slot list has n entries and the index
    // checked above fits it.
    if (s != c || m_slots.isEmpty() || n != m_expected) {
        m_sequence = s;
        m_expected = int(n);
        m_slots = QList<std::optional<QString>>(m_expected);
    }
    QString chunk = decodeChunk(args, 3);
    qsizetype total = chunk.size();
    // The slot being replaced is left out, so a repeated chunk is not counted twice.
    for (qsizetype k = 0; k < m_slots.size(); ++k)
        if (k != i && m_slots[k])
            total += m_slots[k]->size();
    if (total > kMaxTextChars)
        return std::nullopt;
    m_slots[i] = std::move(chunk);
    QString whole;
    for (const auto& slot : m_slots) {
        if (!slot)
            return std::nullopt;
        whole += *slot;
    }
    return whole;
}

void ChunkAssembler::reset()
{
    m_sequence = -1;
    m_slots.clear();
    m_expected = 0;
}

QList<AnsiRun> parseAnsi(const QString& input, const QColor& base)
{
    QList<AnsiRun> runs;
    if (input.isEmpty())
        return runs;
    QString text = input;
    text.remove(u'\r');
    static const QRegularExpression sgr(QStringLiteral("\\x1B\\[([0-9;]*)m"));
    std::optional<QColor> colour;
    bool bold = false;
    bool dim = false;
    QString buffer;
    auto flush = [&] {
        if (buffer.isEmpty())
            return;
        QColor c = colour.value_or(base);
        if (dim)
            c.setAlphaF(c.alphaF() * 0.6f);
        runs.append({buffer, c, bold ? 700 : 400});
        buffer.clear();
    };
    qsizetype at = 0;
    auto it = sgr.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        buffer += text.mid(at, m.capturedStart() - at);
        // Text before the sequence takes the style in force until now, so it is flushed before the
        // codes apply.
        flush();
        at = m.capturedEnd();
        const QString params = m.captured(1);
        QList<int> codes;
        if (params.isEmpty()) {
            codes = {0};
        } else {
            for (const QString& part : params.split(u';')) {
                bool ok = false;
                // Nine digits always fit an int; longer or empty parts count as 0, so "1;;31" sets
                // bold, resets it, then sets the colour of 31.
                const int v = part.size() <= 9 ? part.toInt(&ok) : 0;
                codes.append(ok ? v : 0);
            }
        }
        for (int code : codes) {
            if (code == 0) {
                colour.reset();
                bold = false;
                dim = false;
            } else if (code == 1) {
                bold = true;
            } else if (code == 2) {
                dim = true;
            } else if (code == 22) {
                bold = false;
                dim = false;
            } else if (code == 39) {
                colour.reset();
            } else if (auto c = sgrColor(code)) {
                colour = QColor::fromRgba(*c);
            }
        }
    }
    buffer += text.mid(at);
    flush();
    return runs;
}

QString stripAnsi(const QString& text)
{
    // Accepts any final letter, so cursor and erase sequences go too, which parseAnsi() would
    // leave in.
    static const QRegularExpression any(QStringLiteral("\\x1B\\[[0-9;]*[A-Za-z]"));
    QString out = text;
    out.remove(any);
    out.remove(u'\r');
    return out;
}

} // namespace velto::diag
