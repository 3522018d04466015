#pragma once

// The "SPRT" sprite store as bytes, without flash access. All integers are
// little-endian; pixel addresses are absolute flash addresses.
//
//   header (12)            entry (96)
//    0 "SPRT"                0 name, 16 bytes, zero-filled
//    4 version (byte 1)     16 width (u16)      18 height (u16)
//    6 count n (u16)        20 pixel address (u32)
//    8 zero (u32)           24 pixel length (u32)
//                           28 palette, 16 x 4 bytes
//                           92 zero (u32)
// The entries follow the header; the pixels of all sprites follow the
// entries back to back, in entry order.
#include "app/formats/flash_map.h"
#include "app/formats/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace velto {

inline constexpr int kSpriteHeaderSize = 12;
inline constexpr int kSpriteEntrySize = 96;
inline constexpr int kSpriteNameSize = 16;
inline constexpr int kSpritePaletteOffset = 28;
inline constexpr int kSpritePaletteSize = 64;
// The sprite area ends where the preset slots begin.
inline constexpr quint32 kSpriteStoreEnd = flash::kSmallPresetBase;
inline constexpr quint32 kSpriteAreaSize = kSpriteStoreEnd - flash::kSpriteStoreAddress;

// One sprite in memory: 4 bits per pixel, the high nibble first.
struct SpriteAsset {
    QString name;
    int width = 0;
    int height = 0;
    QByteArray palette;  // 16 entries of 4 bytes
    QByteArray pixels;   // height x floor((width + 1) / 2) bytes

    friend bool operator==(const SpriteAsset&, const SpriteAsset&) = default;
};

// One directory entry as read from flash.
struct SpriteEntry {
    QString name;
    int width = 0;
    int height = 0;
    quint32 pixelAddress = 0;
    quint32 pixelLength = 0;
    QByteArray palette;  // 64 bytes

    friend bool operator==(const SpriteEntry&, const SpriteEntry&) = default;
};

// Bytes per row of a sprite `width` pixels wide.
constexpr qint64 spriteRowBytes(qint64 width)
{
    return (width + 1) / 2;
}

// The flash address of entry `index`.
constexpr quint32 spriteEntryAddress(int index)
{
    return flash::kSpriteStoreAddress + kSpriteHeaderSize + quint32(index) * kSpriteEntrySize;
}

// The sprite count of a store's first 12 bytes: "SPRT", version byte 1,
// and a directory that fits the sprite area. Nothing otherwise.
[[nodiscard]] std::optional<int> spriteStoreCount(QByteArrayView header);

// Entry `index` of a store of `count` sprites, from its 96 bytes. Nothing
// unless its pixels lie inside the sprite area after the directory and
// their length covers height x floor((width + 1) / 2).
[[nodiscard]] std::optional<SpriteEntry> parseSpriteEntry(QByteArrayView bytes, int count);

enum class SpriteBlobError {
    shortPalette,   // a palette of fewer than 64 bytes
    badSize,        // width or height outside 0..65535
    shortPixels,    // fewer pixel bytes than the size needs
    tooManySprites, // the count would not fit its 16 bits
    storeFull,      // the store would reach into the preset slots
};

// A built store, or why there is none.
using SpriteBlobResult = Result<QByteArray, SpriteBlobError>;

// The whole store for `sprites`, pixel addresses laid out from the end of
// the directory without gaps.
SpriteBlobResult buildSpriteBlob(const QList<SpriteAsset>& sprites);

} // namespace velto
