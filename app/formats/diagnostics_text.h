#pragma once

// The device's diagnostics text: the reassembly of its numbered chunks and
// the reading of its ANSI colours. Both run in time linear in the text: a
// device may send megabytes of it, in thousands of runs on one line.
#include "app/formats/osc_types.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velto::diag {

// A colour as 0xAARRGGBB, as a painter takes it.
using Argb = quint32;

// A counted chunk count or a reassembled text past these is ignored.
inline constexpr int kMaxChunks = 4096;
inline constexpr qsizetype kMaxTextChars = 4 * 1024 * 1024;

// A number argument as the protocol counts it: an integer, or a real by its
// integer part; anything else -1.
[[nodiscard]] qint64 counted(const OscArg& arg);
// The chunk data as text: a blob byte by byte (code = byte), a string as it
// is, anything else by its text form, absent as ""; NULs dropped.
[[nodiscard]] QString decodeChunk(const OscArgs& args, qsizetype index);

// Collects the chunks of one sequence number.
class ChunkAssembler {
public:
    // Takes one reply. True when this chunk completed (or replaced a chunk
    // of) a complete batch; joined() then gives the whole text. The text is
    // not joined here, so a device that repeats one chunk of a large batch
    // costs a slot's worth of work per reply, not the whole text's.
    [[nodiscard]] bool accept(const OscArgs& args);
    // The slots as they stand; copying them shares their texts.
    using Batch = QList<std::optional<QString>>;
    const Batch& batch() const { return m_slots; }
    // A batch joined in index order; empty while a slot is missing.
    [[nodiscard]] static QString join(const Batch& batch);
    [[nodiscard]] QString joined() const { return join(m_slots); }
    void reset();
    qint64 sequence() const { return m_sequence; }
    int expected() const { return m_expected; }

private:
    Batch m_slots;
    int m_expected = 0;
    int m_filled = 0;
    qsizetype m_chars = 0;  // of the filled slots
    qint64 m_sequence = -1;
};

struct AnsiRun {
    QString text;
    Argb color = 0;
    int weight = 400;
    bool operator==(const AnsiRun&) const = default;
};

inline constexpr Argb kBaseColor = 0xFFCBCDD3;

// One run of StyledText: a stretch of its text in one colour and weight.
struct StyledSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    Argb color = kBaseColor;
    int weight = 400;
};

// The text as it is shown: without "\r" and SGR sequences, its runs as
// spans over it, and where its lines start. Lines are found once, so a view
// reaches any line and any run by a binary search.
class StyledText {
public:
    const QString& text() const { return m_text; }
    const QList<StyledSpan>& spans() const { return m_spans; }
    qsizetype lineCount() const { return m_lineStarts.size(); }
    // A line without its "\n".
    QStringView line(qsizetype index) const;
    qsizetype lineStart(qsizetype index) const { return m_lineStarts[index]; }
    qsizetype longestLine() const { return m_longestLine; }
    // The first span that ends after `offset`, or spans().size().
    qsizetype spanAt(qsizetype offset) const;

private:
    friend class StyledTextBuilder;
    QString m_text;
    QList<StyledSpan> m_spans;
    QList<qsizetype> m_lineStarts;
    qsizetype m_longestLine = 0;
};

// Builds the shown form of a complete batch a step at a time: a text of
// megabytes is joined and read over many turns of the event loop, none of
// them long.
class StyledTextBuilder {
public:
    explicit StyledTextBuilder(ChunkAssembler::Batch batch, Argb base = kBaseColor);
    ~StyledTextBuilder();
    StyledTextBuilder(const StyledTextBuilder&) = delete;
    StyledTextBuilder& operator=(const StyledTextBuilder&) = delete;

    // Does about `chars` characters' worth of work; true once all is done.
    bool step(qsizetype chars);
    bool isDone() const;
    // Once done: the joined text as it came, and its shown form.
    QString takeText();
    StyledText takeStyled();

private:
    struct State;
    std::unique_ptr<State> m;
};

// The text in styled spans; only SGR sequences ("ESC[...m") are read, every
// "\r" is dropped and other escape sequences stay in the text.
[[nodiscard]] StyledText parseStyled(const QString& text, Argb base = kBaseColor);
// The same as a list of runs, each with its own text.
[[nodiscard]] QList<AnsiRun> parseAnsi(const QString& text, Argb base = kBaseColor);
// The text without any "ESC[...<letter>" sequence and without "\r".
[[nodiscard]] QString stripAnsi(const QString& text);

} // namespace velto::diag
