/*
 * Numbered reply chunks are gathered into slots, and a complete batch is turned into plain text
 * and into styled spans with line starts. ChunkAssembler hands its slots to StyledTextBuilder,
 * which joins them, drops "\r" and feeds the result to SgrScanner, keeping its place between calls
 * so that the work can be spread over many steps. The builder must be stepped until it reports
 * true before its results are taken. parseStyled drives the same builder in one call, parseAnsi
 * runs the scanner directly, and stripAnsi has its own loop because it removes more kinds of
 * sequence.
 */
#include "app/formats/diagnostics_text.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace velto::diag {
namespace {

constexpr char16_t kEsc = 0x1B;

// The offset into each range picks the table entry: 91 gives bright[1], 0xFFFF7B86. Any other code
// yields nothing, which lets SgrState::apply leave its state alone.
std::optional<Argb> sgrColor(int code)
{
    static constexpr Argb normal[] = {0xFF5C6370, 0xFFE06C75, 0xFF98C379, 0xFFE5C07B,
                                      0xFF61AFEF, 0xFFC678DD, 0xFF56B6C2, 0xFFCBCDD3};
    static constexpr Argb bright[] = {0xFF7F8694, 0xFFFF7B86, 0xFFB5E08F, 0xFFF5D08C,
                                      0xFF7CC2FF, 0xFFD68BF0, 0xFF6FD3DF, 0xFFF0F1F5};
    if (code >= 30 && code <= 37)
        return normal[code - 30];
    if (code >= 90 && code <= 97)
        return bright[code - 90];
    return std::nullopt;
}

bool isParam(QChar c)
{
    // Limiting this to ASCII digits lets applyParams subtract u'0' without checking; digits of
    // other scripts would give wrong codes.
    return (c >= u'0' && c <= u'9') || c == u';';
}

// The end of the parameter run that starts at `from`.
qsizetype paramsEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && isParam(text[from]))
        ++from;
    return from;
}

// The style carries over from one sequence to the next until a code changes it. Bold and dim are
// independent and can both be set; code 22 clears the two together.
struct SgrState {
    std::optional<Argb> colour;
    bool bold = false;
    bool dim = false;

    void apply(int code)
    {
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
            colour = *c;
        }
    }
    // Each part is a decimal integer; an empty one, or one too long to be
    // a code, counts as 0. Read in place: a sequence may hold millions.
    void applyParams(QStringView params)
    {
        if (params.isEmpty()) {
            apply(0);
            return;
        }
        qsizetype at = 0;
        while (true) {
            qsizetype stop = params.indexOf(u';', at);
            if (stop < 0)
                stop = params.size();
            const QStringView part = params.sliced(at, stop - at);
            int code = 0;
            // Nine digits reach at most 999999999, which fits an int; a tenth could overflow it. A
            // longer part leaves the code at 0 and so resets the style.
            if (part.size() <= 9)
                for (QChar c : part)
                    code = code * 10 + (c.unicode() - u'0');
            apply(code);
            // A found ";" lies before the end, so this stops only after the last part. In "1;" the
            // second round still runs on an empty part: bold is set by 1 and then reset by 0.
            if (stop >= params.size())
                break;
            at = stop + 1;
        }
    }
    Argb rgb(Argb base) const
    {
        const Argb c = colour.value_or(base);
        if (!dim)
            return c;
        // Dim text keeps its colour and takes 60% of the alpha: 255 becomes 153, so 0xFFE06C75
        // turns into 0x99E06C75.
        const auto alpha = Argb(std::lround((c >> 24) * 0.6));
        return (c & 0x00FFFFFFu) | (alpha << 24);
    }
};

// Walks a text for its SGR sequences, a window at a time: `onSpan(from,
// length, rgb, weight)` gets each stretch of text between them, in order,
// and a long stretch in pieces no longer than a window.
template<typename OnSpan>
class SgrScanner {
public:
    // The scanner holds a view, so the text must outlive it and stay unchanged between steps.
    SgrScanner(QStringView text, Argb base, OnSpan onSpan)
        : m_text(text)
        , m_base(base)
        , m_onSpan(std::move(onSpan))
    {
    }

    // Reads about `budget` characters on; true once the end is reached.
    bool step(qsizetype budget)
    {
        const qsizetype size = m_text.size();
        const qsizetype limit = std::min(size, m_at + std::max<qsizetype>(1, budget));
        while (m_at < limit) {
            // The search stops at the window's edge, so text without escapes costs one step no
            // more than its budget.
            const qsizetype esc = m_text.sliced(m_at, limit - m_at).indexOf(QChar(kEsc));
            if (esc < 0) {
                flushTo(limit);
                m_at = limit;
                break;
            }
            const qsizetype start = m_at + esc;
            // Moving past the ESC while m_from stays put keeps an ESC that starts no SGR sequence
            // as ordinary text of the current stretch.
            m_at = start + 1;
            if (m_at >= size || m_text[m_at] != u'[')
                continue;
            // The parameters are read against the whole text, not the window, so a sequence that
            // crosses the edge is still recognised. m_at may then end up beyond the limit.
            const qsizetype end = paramsEnd(m_text, m_at + 1);
            if (end >= size || m_text[end] != u'm')
                continue;
            // The text before the sequence has to go out first, while m_state still holds the
            // style it was written in.
            flushTo(start);
            m_state.applyParams(m_text.sliced(m_at + 1, end - m_at - 1));
            m_from = m_at = end + 1;
        }
        if (m_at < size)
            return false;
        // The loop can end without a flush, for instance when the last character is a lone ESC;
        // the remaining text goes out here.
        flushTo(size);
        return true;
    }

private:
    void flushTo(qsizetype to)
    {
        if (to > m_from)
            m_onSpan(m_from, to - m_from, m_state.rgb(m_base), m_state.bold ? 700 : 400);
        m_from = std::max(m_from, to);
    }

    QStringView m_text;
    Argb m_base;
    OnSpan m_onSpan;
    SgrState m_state;
    qsizetype m_from = 0;
    qsizetype m_at = 0;
};

} // namespace

qint64 counted(const OscArg& arg)
{
    if (arg.isInt())
        return arg.toInt();
    if (arg.isReal()) {
        const double v = std::trunc(arg.toReal());
        // The bound lies below 2^53, so the cast is exact and in range. Infinity and NaN fail the
        // first test.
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
            text = QString::fromLatin1(bytes);
        } else if (a.isString()) {
            text = a.toString();
        } else {
            text = a.toText();
        }
    }
    text.remove(QChar(0));
    return text;
}

bool ChunkAssembler::accept(const OscArgs& args)
{
    if (args.size() < 4)
        return false;
    const qint64 s = counted(args[0]);
    const qint64 i = counted(args[1]);
    const qint64 n = counted(args[2]);
    // These bounds keep the index valid for m_slots and limit the allocation a single reply can
    // cause.
    if (n <= 0 || i < 0 || i >= n || n > kMaxChunks)
        return false;
    const qint64 c = m_sequence;
    // Late answers to earlier requests; a number far below is a device that
    // started counting again.
    if (s < c && c - s <= 15)
        return false;
    // The empty check matters for a first reply numbered -1, which equals the initial m_sequence.
    // A changed chunk count also starts over, dropping what was collected.
    if (s != c || m_slots.isEmpty() || n != m_expected) {
        m_sequence = s;
        m_expected = int(n);
        m_slots = QList<std::optional<QString>>(m_expected);
        m_filled = 0;
        m_chars = 0;
    }
    QString chunk = decodeChunk(args, 3);
    std::optional<QString>& slot = m_slots[i];
    // A replaced chunk's old length is taken out first: 100 characters with a slot going from 10
    // to 12 make 102. The limit is tested before the slot is touched, so a refused chunk leaves
    // the slot and the counts as they were.
    const qsizetype chars = m_chars - (slot ? slot->size() : 0) + chunk.size();
    if (chars > kMaxTextChars)
        return false;
    // A repeated chunk isn't counted twice, so m_filled reaches m_expected only when no slot is
    // missing.
    if (!slot)
        ++m_filled;
    m_chars = chars;
    slot = std::move(chunk);
    return m_filled == m_expected;
}

QString ChunkAssembler::join(const Batch& batch)
{
    qsizetype chars = 0;
    for (const auto& slot : batch) {
        if (!slot)
            return {};
        chars += slot->size();
    }
    QString whole;
    whole.reserve(chars);
    for (const auto& slot : batch)
        whole += *slot;
    return whole;
}

void ChunkAssembler::reset()
{
    m_sequence = -1;
    m_slots.clear();
    m_expected = 0;
    m_filled = 0;
    m_chars = 0;
}

QStringView StyledText::line(qsizetype index) const
{
    const qsizetype start = m_lineStarts[index];
    const qsizetype end = index + 1 < m_lineStarts.size() ? m_lineStarts[index + 1] - 1 : m_text.size();
    return QStringView(m_text).sliced(start, end - start);
}

qsizetype StyledText::spanAt(qsizetype offset) const
{
    // The binary search relies on the spans being in order and without gaps. With spans of length
    // 3 and 2, offset 3 gives index 1 and offset 5 gives 2, the list's size.
    const auto it = std::upper_bound(m_spans.begin(), m_spans.end(), offset,
                                     [](qsizetype o, const StyledSpan& s) { return o < s.start + s.length; });
    return it - m_spans.begin();
}

struct StyledTextBuilder::State {
    using Spans = std::function<void(qsizetype, qsizetype, Argb, int)>;

    ChunkAssembler::Batch batch;
    Argb base;
    qsizetype slot = 0;
    QString raw;    // the slots joined
    QString clean;  // the same without "\r"
    qsizetype cleaned = 0;
    bool anyReturn = false;
    // Upper bounds of the spans and lines, so that their lists are made
    // once: a list grown step by step would copy megabytes at a time.
    qsizetype escapes = 0;
    qsizetype newlines = 0;
    std::optional<SgrScanner<Spans>> scanner;
    bool done = false;
    StyledText out;

    void addSpan(qsizetype from, qsizetype length, Argb rgb, int weight)
    {
        // `from` counts in `clean`, while `start` counts in the output, which is shorter by the
        // sequences already removed.
        const QStringView piece = QStringView(clean).sliced(from, length);
        const qsizetype start = out.m_text.size();
        // Neighbours in one style are one span: a device may send a
        // sequence before every character.
        if (!out.m_spans.isEmpty() && out.m_spans.last().color == rgb && out.m_spans.last().weight == weight)
            out.m_spans.last().length += length;
        else
            out.m_spans.append({start, length, rgb, weight});
        out.m_text += piece;
        for (qsizetype k = piece.indexOf(u'\n'); k >= 0; k = piece.indexOf(u'\n', k + 1)) {
            // The length is measured before the new start is appended, since last() must still be
            // the start of the line now ending. Both are output offsets, so a line split over
            // several pieces is measured whole.
            out.m_longestLine = std::max(out.m_longestLine, start + k - out.m_lineStarts.last());
            out.m_lineStarts.append(start + k + 1);
        }
    }
};

StyledTextBuilder::StyledTextBuilder(ChunkAssembler::Batch batch, Argb base)
    : m(std::make_unique<State>())
{
    m->batch = std::move(batch);
    m->base = base;
    qsizetype chars = 0;
    for (const auto& slot : m->batch)
        chars += slot ? slot->size() : 0;
    m->raw.reserve(chars);
    m->out.m_lineStarts.append(0);
}

StyledTextBuilder::~StyledTextBuilder() = default;

bool StyledTextBuilder::isDone() const
{
    return m->done;
}

bool StyledTextBuilder::step(qsizetype chars)
{
    qsizetype budget = std::max<qsizetype>(1, chars);
    // First the slots joined, then, only when there is a "\r", a copy
    // without them, and then the reading; each goes on where the last
    // step stopped.
    while (m->slot < m->batch.size() && budget > 0) {
        // A slot is joined whole, so a step may overrun its budget by up to one slot. A missing
        // slot adds nothing.
        if (const auto& slot = m->batch[m->slot]) {
            m->raw += *slot;
            m->anyReturn = m->anyReturn || slot->contains(u'\r');
            m->escapes += slot->count(QChar(kEsc));
            m->newlines += slot->count(u'\n');
            budget -= slot->size();
        }
        ++m->slot;
    }
    if (m->slot < m->batch.size())
        return false;
    // Clearing the batch also marks this stage as done: later steps find it empty and pass over
    // the joining and this block.
    if (!m->batch.isEmpty()) {
        m->batch.clear();
        if (!m->anyReturn)
            m->clean = m->raw;
        else
            m->clean.reserve(m->raw.size());
    }
    if (m->anyReturn && m->cleaned < m->raw.size()) {
        // Joining may have used up the budget, so at least one character is taken to keep each
        // step moving forward.
        const qsizetype n = std::min(m->raw.size() - m->cleaned, std::max<qsizetype>(1, budget));
        for (const QChar c : QStringView(m->raw).sliced(m->cleaned, n))
            if (c != u'\r')
                m->clean += c;
        m->cleaned += n;
        if (m->cleaned < m->raw.size())
            return false;
        budget -= n;
    }
    // The scanner views `clean`, so it is made only once that text is final.
    if (!m->scanner) {
        m->out.m_text.reserve(m->clean.size());
        m->out.m_spans.reserve(m->escapes + 1);
        m->out.m_lineStarts.reserve(m->newlines + 1);
        m->scanner.emplace(m->clean, m->base, State::Spans([s = m.get()](qsizetype f, qsizetype l, Argb c, int w) {
                               s->addSpan(f, l, c, w);
                           }));
    }
    if (m->done || !m->scanner->step(budget))
        return m->done;
    // The last line has no "\n" to trigger its measurement in addSpan, so it is measured here.
    m->out.m_longestLine = std::max(m->out.m_longestLine, m->out.m_text.size() - m->out.m_lineStarts.last());
    m->done = true;
    return true;
}

QString StyledTextBuilder::takeText()
{
    return std::exchange(m->raw, {});
}

StyledText StyledTextBuilder::takeStyled()
{
    // The scanner goes first because it holds a view of `clean`.
    m->scanner.reset();
    m->clean.clear();
    return std::exchange(m->out, {});
}

StyledText parseStyled(const QString& input, Argb base)
{
    StyledTextBuilder builder(ChunkAssembler::Batch{input}, base);
    // The stages share one budget, so one step may not finish: for "abc" the budget is 4, joining
    // leaves 1, and the second step reads the other two characters.
    while (!builder.step(input.size() + 1)) {
    }
    return builder.takeStyled();
}

QList<AnsiRun> parseAnsi(const QString& input, Argb base)
{
    QList<AnsiRun> runs;
    QString text = input;
    text.remove(u'\r');
    auto onSpan = [&](qsizetype from, qsizetype length, Argb rgb, int weight) {
        runs.append({text.sliced(from, length), rgb, weight});
    };
    // The window covers the whole text, so one step finishes and no stretch is split. Neighbouring
    // runs of equal style stay separate here, unlike in StyledTextBuilder.
    SgrScanner<decltype(onSpan)> scanner(text, base, onSpan);
    (void)scanner.step(text.size() + 1);
    return runs;
}

QString stripAnsi(const QString& text)
{
    // Sequences are matched in the text as it came, "\r" and all; only then
    // is every "\r" dropped.
    QString out;
    out.reserve(text.size());
    auto keep = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (text[k] != u'\r')
                out += text[k];
    };
    qsizetype from = 0;
    qsizetype at = 0;
    while (true) {
        const qsizetype esc = text.indexOf(QChar(kEsc), at);
        if (esc < 0)
            break;
        at = esc + 1;
        if (at >= text.size() || text[at] != u'[')
            continue;
        const qsizetype end = paramsEnd(text, at + 1);
        // Any ASCII letter ends a sequence here, so "ESC[2K" is removed although SgrScanner would
        // keep it. On a mismatch `from` stays put, which leaves the ESC in the output.
        if (end >= text.size() || text[end].unicode() > 0x7F || !text[end].isLetter())
            continue;
        keep(from, esc);
        from = at = end + 1;
    }
    keep(from, text.size());
    return out;
}

} // namespace velto::diag
