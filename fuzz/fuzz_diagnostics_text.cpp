// The diagnostics text from a device: a run of replies, each a 2-byte
// length and the bytes of one OSC message, put together as the card does;
// every complete text and the input itself read for colours. The spans
// must cover the shown text exactly, the runs must spell it, and the lines
// must be where its line feeds are.
#include "app/formats/osc_codec.h"
#include "app/formats/diagnostics_text.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString& text)
{
    const velto::diag::StyledText styled = velto::diag::parseStyled(text);
    const QString& shown = styled.text();
    if (shown.contains(u'\r'))
        std::abort();
    qsizetype at = 0;
    for (const velto::diag::StyledSpan& span : styled.spans()) {
        if (span.start != at || span.length <= 0)
            std::abort();
        at += span.length;
    }
    if (at != shown.size())
        std::abort();
    if (styled.lineCount() != shown.count(u'\n') + 1)
        std::abort();
    for (qsizetype n = 0; n < styled.lineCount(); ++n) {
        if (styled.line(n).contains(u'\n') || styled.line(n).size() > styled.longestLine())
            std::abort();
    }
    for (qsizetype offset : {qsizetype(0), shown.size() / 2, shown.size() - 1}) {
        if (offset < 0 || offset >= shown.size())
            continue;
        const qsizetype k = styled.spanAt(offset);
        if (k >= styled.spans().size() || styled.spans()[k].start > offset)
            std::abort();
    }
    QString spelled;
    for (const velto::diag::AnsiRun& run : velto::diag::parseAnsi(text))
        spelled += run.text;
    if (spelled != shown)
        std::abort();
    const QString stripped = velto::diag::stripAnsi(text);
    if (stripped.contains(u'\r') || stripped.size() > text.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    velto::diag::ChunkAssembler chunks;
    QByteArrayView rest = input;
    while (rest.size() >= 2) {
        const qsizetype length = (qsizetype(uchar(rest[0])) << 8) | uchar(rest[1]);
        rest = rest.sliced(2);
        const QByteArrayView piece = rest.first(std::min(length, rest.size()));
        rest = rest.sliced(piece.size());
        velto::OscArgs args;
        if (auto decoded = velto::decodeOscMessage(piece); decoded.ok()) {
            args = decoded.value().args();
        } else if (piece.size() >= 3) {
            // Bytes that are no message still make a reply: small numbers
            // from the first three, the rest as the chunk's blob.
            args = {int(uchar(piece[0]) % 20), int(uchar(piece[1]) % 6), int(uchar(piece[2]) % 6),
                    QByteArray(piece.sliced(3).data(), piece.size() - 3)};
        }
        if (chunks.accept(args)) {
            const QString whole = chunks.joined();
            if (whole.size() > velto::diag::kMaxTextChars)
                std::abort();
            check(whole);
        }
    }
    check(QString::fromLatin1(input));
    check(QString::fromUtf8(input));
    return 0;
}
