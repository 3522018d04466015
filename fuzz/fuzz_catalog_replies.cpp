// Replies to the font catalogue's questions, in any order and of any shape:
// each a selector byte, a 2-byte length and the bytes of one OSC message,
// taken as a count or an info reply by the selector's low bit; its other
// bits say how many places to ask for first, as the catalogue's pacing does.
// The table must never hold more than the store can, never ask for a place
// twice or one that is there, and what it lists must agree with itself.
#include "app/formats/osc_codec.h"
#include "app/formats/font_table.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

void check(const velto::FontTable& table, const QSet<int>& asked)
{
    const QList<velto::FontEntry> entries = table.entries();
    if (entries.size() > velto::FontTable::kMaxFonts || table.inFlight() != asked.size())
        std::abort();
    if (table.problem() && (!entries.isEmpty() || table.isLoaded()))
        std::abort();
    for (const velto::FontEntry& e : entries) {
        if (table.entryByIndex(e.index) != e)
            std::abort();
        for (int s : e.sizes)
            if (s <= 0)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArrayView rest(reinterpret_cast<const char*>(data), qsizetype(size));
    velto::FontTable table;
    QSet<int> asked;
    while (rest.size() >= 3) {
        const uchar selector = uchar(rest[0]);
        const qsizetype length = (qsizetype(uchar(rest[1])) << 8) | uchar(rest[2]);
        rest = rest.sliced(3);
        const QByteArrayView piece = rest.first(std::min(length, rest.size()));
        rest = rest.sliced(piece.size());

        for (int i = 0; i < (selector >> 1) % 16; ++i) {
            const std::optional<int> next = table.nextToAsk();
            if (!next)
                break;
            if (asked.contains(*next) || table.entryByIndex(*next) || *next < 0)
                std::abort();
            asked.insert(*next);
        }
        const auto decoded = velto::decodeOscMessage(piece);
        if (!decoded.ok())
            continue;
        const velto::OscArgs& args = decoded.value().args();
        if (selector & 1) {
            if (table.takeCount(args) != velto::FontTable::Taken::ignored)
                asked.clear();  // a count starts the asking again
        } else if (table.takeInfo(args) != velto::FontTable::Taken::ignored) {
            asked.remove(int(args[0].toInt()));
        }
        check(table, asked);
    }
    return 0;
}
