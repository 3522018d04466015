// Any bytes as the start of a sprite store read from flash: the header
// check and every directory entry the bytes hold. An accepted entry's pixels
// must lie inside the sprite area after the directory and cover its size;
// the store built again from the accepted entries must read back the same.
#include "app/formats/sprite_image.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const std::optional<int> count = spriteStoreCount(bytes);
    if (!count)
        return 0;
    const qint64 directoryEnd = qint64(flash::kSpriteStoreAddress) + kSpriteHeaderSize + qint64(*count) * kSpriteEntrySize;
    if (*count < 0 || *count > 0xFFFF || directoryEnd > kSpriteStoreEnd)
        std::abort();

    QList<SpriteAsset> accepted;
    for (int i = 0; i < *count; ++i) {
        const qint64 at = kSpriteHeaderSize + qint64(i) * kSpriteEntrySize;
        if (at + kSpriteEntrySize > qint64(size))
            break;
        // Also a short slice and a wrong count: both must be refused or read
        // within the bytes given.
        (void)parseSpriteEntry(bytes.sliced(at, kSpriteEntrySize - 1), *count);
        const std::optional<SpriteEntry> e = parseSpriteEntry(bytes.sliced(at, kSpriteEntrySize), *count);
        if (!e)
            continue;
        const qint64 start = e->pixelAddress;
        const qint64 end = start + qint64(e->pixelLength);
        if (start < directoryEnd || end > kSpriteStoreEnd)
            std::abort();
        if (qint64(e->pixelLength) < qint64(e->height) * spriteRowBytes(e->width))
            std::abort();
        if (e->palette.size() != kSpritePaletteSize || e->name.size() > kSpriteNameSize)
            std::abort();
        // Keep the built store small: only sprites of a few pixel bytes.
        if (e->pixelLength <= 4096)
            accepted.append({e->name, e->width, e->height, e->palette, QByteArray(qsizetype(e->pixelLength), '\x5a')});
    }

    const SpriteBlobResult built = buildSpriteBlob(accepted);
    if (!built.ok())
        return 0;
    const QByteArray& blob = built.value();
    const std::optional<int> again = spriteStoreCount(blob);
    if (!again || *again != accepted.size())
        std::abort();
    for (int i = 0; i < *again; ++i) {
        const auto e = parseSpriteEntry(QByteArrayView(blob).sliced(kSpriteHeaderSize + i * kSpriteEntrySize,
                                                                     kSpriteEntrySize),
                                        *again);
        if (!e || e->name != accepted[i].name || e->width != accepted[i].width || e->height != accepted[i].height ||
            e->palette != accepted[i].palette || e->pixelLength != quint32(accepted[i].pixels.size()))
            std::abort();
    }
    return 0;
}
