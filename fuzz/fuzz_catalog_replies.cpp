// Replies to the font catalogue's questions, in any order and of any shape:
// each a 2-byte length and the bytes of one OSC message, handed to the
// count or the info handler by the first byte. The catalogue must never
// hold more than its cap, and what it lists must agree with itself.
#include "app/link/osc_codec.h"
#include "app/storage/font_catalog.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArrayView rest(reinterpret_cast<const char*>(data), qsizetype(size));
    velto::FontCatalog catalog;
    int changes = 0;
    QObject::connect(&catalog, &velto::FontCatalog::changed, [&changes] { ++changes; });
    while (rest.size() >= 3) {
        const bool count = rest[0] & 1;
        const qsizetype length = (qsizetype(uchar(rest[1])) << 8) | uchar(rest[2]);
        rest = rest.sliced(3);
        const QByteArrayView piece = rest.first(std::min(length, rest.size()));
        rest = rest.sliced(piece.size());
        auto decoded = velto::decodeOscMessage(piece);
        if (!decoded.ok())
            continue;
        if (count)
            catalog.onCount(decoded.value().args());
        else
            catalog.onInfo(decoded.value().args());
    }
    const QList<velto::FontEntry> entries = catalog.entries();
    if (entries.size() > velto::FontCatalog::kMaxFonts)
        std::abort();
    for (const velto::FontEntry& e : entries) {
        if (catalog.entryByIndex(e.index) != e)
            std::abort();
        for (int s : e.sizes)
            if (s <= 0)
                std::abort();
    }
    for (const QString& family : catalog.families())
        if (catalog.variantsOf(family).isEmpty())
            std::abort();
    return 0;
}
