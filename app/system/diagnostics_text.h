#pragma once

// The device's diagnostics text: the reassembly of its numbered chunks and
// the reading of its ANSI colours.
#include "app/formats/osc_types.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace velto::diag {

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
    // Takes one reply. Gives the whole text when this chunk completed (or
    // replaced a chunk of) a complete batch, else nothing.
    std::optional<QString> accept(const OscArgs& args);
    void reset();
    qint64 sequence() const { return m_sequence; }
    int expected() const { return m_expected; }

private:
    QList<std::optional<QString>> m_slots;
    int m_expected = 0;
    qint64 m_sequence = -1;
};

struct AnsiRun {
    QString text;
    QColor color;
    int weight = 400;
    bool operator==(const AnsiRun&) const = default;
};

inline constexpr QRgb kBaseColor = 0xFFCBCDD3;

// The text in styled runs; only SGR sequences ("ESC[...m") are read, every
// "\r" is dropped and other escape sequences stay in the text.
[[nodiscard]] QList<AnsiRun> parseAnsi(const QString& text, const QColor& base = QColor::fromRgba(kBaseColor));
// The text without any "ESC[...<letter>" sequence and without "\r".
[[nodiscard]] QString stripAnsi(const QString& text);

} // namespace velto::diag
