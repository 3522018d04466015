/*
 * Converts sprites to the bytes of the flash store and back, working on byte arrays alone. A
 * reader takes the count from the header first, then hands it in with each 96-byte entry, since
 * the count decides where the directory ends and pixels may begin. The builder checks every sprite
 * and the total size before it allocates, then fills directory and pixels in one loop.
 */
#include "app/formats/sprite_image.h"

#include "app/formats/le_bytes.h"

#include <QtEndian>

namespace velto {
namespace {

const QByteArray kSpriteMagic = QByteArrayLiteral("SPRT");

using le::putU16;
using le::putU32;
using le::u16At;
using le::u32At;

// Two sprites put the end 12 + 2 x 96 = 204 bytes past the store's start, which is also where the
// first pixel byte goes.
qint64 spriteDirectoryEnd(qint64 count)
{
    return qint64(flash::kSpriteStoreAddress) + kSpriteHeaderSize + count * kSpriteEntrySize;
}

QString decodeName(QByteArrayView field)
{
    // A name that fills all 16 bytes has no zero after it, so the whole field is taken.
    const qsizetype end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.first(end));
}

} // namespace

std::optional<int> spriteStoreCount(QByteArrayView header)
{
    // The size is tested first because the magic and version reads need those bytes to exist.
    if (header.size() < kSpriteHeaderSize || header.first(4) != kSpriteMagic || header[4] != 1)
        return std::nullopt;
    const int count = u16At(header, 6);
    if (spriteDirectoryEnd(count) > kSpriteStoreEnd)
        return std::nullopt;
    return count;
}

std::optional<SpriteEntry> parseSpriteEntry(QByteArrayView bytes, int count)
{
    if (bytes.size() < kSpriteEntrySize || count < 0)
        return std::nullopt;
    SpriteEntry e;
    e.name = decodeName(bytes.first(kSpriteNameSize));
    e.width = u16At(bytes, 16);
    e.height = u16At(bytes, 18);
    e.pixelAddress = u32At(bytes, 20);
    e.pixelLength = u32At(bytes, 24);
    // 64-bit sums, so an address near 4 GiB cannot wrap back into the area.
    const qint64 start = e.pixelAddress;
    const qint64 end = start + qint64(e.pixelLength);
    if (start < spriteDirectoryEnd(count) || end > kSpriteStoreEnd)
        return std::nullopt;
    // Rows are padded to whole bytes: 5 x 3 pixels need 3 rows of 3 bytes, so 9. A longer length
    // is accepted.
    if (qint64(e.pixelLength) < qint64(e.height) * spriteRowBytes(e.width))
        return std::nullopt;
    // Copied, so the entry stays valid after the caller's buffer is gone.
    e.palette = bytes.sliced(kSpritePaletteOffset, kSpritePaletteSize).toByteArray();
    return e;
}

SpriteBlobResult buildSpriteBlob(const QList<SpriteAsset>& sprites)
{
    const qint64 n = sprites.size();
    if (n > 0xFFFF)
        return {SpriteBlobError::tooManySprites, QStringLiteral("too many sprites: %1").arg(n)};
    qint64 pixelBytes = 0;
    for (const SpriteAsset& s : sprites) {
        if (s.palette.size() < kSpritePaletteSize) {
            return {SpriteBlobError::shortPalette,
                    QStringLiteral("sprite %1: palette of %2 bytes, 64 needed").arg(s.name).arg(s.palette.size())};
        }
        if (s.width < 0 || s.width > 0xFFFF || s.height < 0 || s.height > 0xFFFF)
            return {SpriteBlobError::badSize, QStringLiteral("sprite %1: size %2 x %3").arg(s.name).arg(s.width).arg(s.height)};
        // A store whose pixels do not cover a sprite would not read back.
        if (s.pixels.size() < qint64(s.height) * spriteRowBytes(s.width)) {
            return {SpriteBlobError::shortPixels,
                    QStringLiteral("sprite %1: %2 pixel bytes for %3 x %4").arg(s.name).arg(s.pixels.size()).arg(s.width).arg(s.height)};
        }
        pixelBytes += s.pixels.size();
    }
    const qint64 total = kSpriteHeaderSize + n * kSpriteEntrySize + pixelBytes;
    // Once this passes, each pixel length fits the 32-bit field it is cast to below.
    if (total > kSpriteAreaSize) {
        return {SpriteBlobError::storeFull,
                QStringLiteral("sprite store full: the store would take %1 bytes, the sprite area holds %2")
                    .arg(total)
                    .arg(kSpriteAreaSize)};
    }

    // The zero fill supplies the reserved fields and the padding after short names, which are not
    // written again.
    QByteArray blob(qsizetype(total), '\0');
    blob.replace(0, 4, kSpriteMagic);
    putU16(blob, 4, 1);
    putU16(blob, 6, quint16(n));
    // The same position twice, as flash address and as offset in the blob; both must advance by
    // the same amount. With two sprites the offset starts at 204, and at 213 after 9 pixel bytes.
    quint32 pixelAddress = quint32(spriteDirectoryEnd(n));
    qsizetype pixelAt = kSpriteHeaderSize + qsizetype(n) * kSpriteEntrySize;
    for (qsizetype i = 0; i < sprites.size(); ++i) {
        const SpriteAsset& s = sprites[i];
        char* entry = blob.data() + kSpriteHeaderSize + i * kSpriteEntrySize;
        // Longer names are cut to 16 units.
        const qsizetype units = std::min<qsizetype>(s.name.size(), kSpriteNameSize);
        for (qsizetype c = 0; c < units; ++c)
            entry[c] = char(s.name[c].unicode() & 0xFF);
        const qsizetype at = kSpriteHeaderSize + i * kSpriteEntrySize;
        putU16(blob, at + 16, quint16(s.width));
        putU16(blob, at + 18, quint16(s.height));
        putU32(blob, at + 20, pixelAddress);
        putU32(blob, at + 24, quint32(s.pixels.size()));
        blob.replace(at + kSpritePaletteOffset, kSpritePaletteSize, s.palette.first(kSpritePaletteSize));
        blob.replace(pixelAt, s.pixels.size(), s.pixels);
        pixelAddress += quint32(s.pixels.size());
        pixelAt += s.pixels.size();
    }
    return blob;
}

} // namespace velto
