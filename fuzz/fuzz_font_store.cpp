// Any bytes as a font store read from flash: the header check, the
// directory parse and the edits built on a parsed store. Whatever is
// accepted must lie inside the bytes, and every edit of an accepted store
// must parse again.
#include "app/formats/flash_map.h"
#include "app/formats/font_store_image.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    const QByteArrayView blob(reinterpret_cast<const char*>(data), qsizetype(size));

    const std::optional<quint32> total = fontStoreTotal(blob);
    if (total && (*total < 16 || *total > flash::kFontStoreMaxSize))
        std::abort();

    // The edits take any bytes too and must refuse what they cannot read.
    (void)rebuildFontImage(blob, 0, 1, QStringLiteral("F"), QStringLiteral("V"));

    const auto parsed = parseFontStore(blob);
    if (!parsed.ok())
        return 0;
    const QList<FontStoreEntry>& entries = parsed.value();
    for (const FontStoreEntry& e : entries) {
        if (qint64(e.offset) + qint64(e.length) > qint64(size))
            std::abort();
    }

    const auto appended = appendFontImage(blob, QStringLiteral("Fuzz"), QStringLiteral("Regular"), "ttf");
    if (appended.ok()) {
        const auto again = parseFontStore(appended.value());
        if (!again.ok() || again.value().size() != entries.size() + 1)
            std::abort();
        if (appended.value().right(3) != "ttf")
            std::abort();
    }

    const int skip = entries.isEmpty() ? -1 : int(size % entries.size());
    const auto rebuilt = rebuildFontImage(blob, skip, entries.size() - 1, QStringLiteral("R"), QStringLiteral("V"));
    if (rebuilt.ok()) {
        const auto again = parseFontStore(rebuilt.value());
        if (!again.ok() || again.value().size() != entries.size() - (skip >= 0 ? 1 : 0))
            std::abort();
    }
    return 0;
}
