/*
 * Reads, extends and rebuilds a font store held wholly in memory, handing back new bytes or a
 * typed failure and leaving the input as it was. parseFontStore is the strict way in and
 * appendFontImage goes through it; rebuildFontImage starts from readDirectory alone and checks
 * just the fonts it keeps. Offsets count from the store's start, so adding or dropping an entry
 * moves the data: both writers set every entry's offset again, along with the count at byte 6 and
 * the total at byte 12.
 */
#include "app/formats/font_store_image.h"

#include "app/formats/le_bytes.h"

#include "app/formats/flash_map.h"

#include <QtEndian>

namespace velto {
namespace {

const QByteArray kFontMagic = QByteArrayLiteral("VETF");

using le::putU16;
using le::putU32;
using le::u16At;
using le::u32At;

qint64 padTo4(qint64 n)
{
    return (n + 3) & ~qint64(3);
}

// Also the place of entry `count` itself: with 2 entries, 16 + 80 = 96 is both the end of the
// directory and where a third entry would begin.
qint64 fontDirectoryEnd(qint64 count)
{
    return kFontStoreHeaderSize + count * kFontStoreEntrySize;
}

Failure<FontStoreError> tooLarge(qint64 total)
{
    return {FontStoreError::storeFull, QStringLiteral("font store full: the store would take %1 bytes, the font area holds %2")
                                           .arg(total)
                                           .arg(flash::kFontStoreMaxSize)};
}

// The header and the directory, with only the directory checked against
// the bytes; the fonts' data is checked by whoever uses it.
struct Directory {
    QByteArray header;
    QList<FontStoreEntry> entries;
};

FontStoreResult<Directory> readDirectory(QByteArrayView blob)
{
    // The size is tested first, so first(4) is not reached on a shorter view. The version byte and
    // the total are not looked at here.
    if (blob.size() < kFontStoreHeaderSize || blob.first(4) != kFontMagic)
        return {FontStoreError::badHeader, QStringLiteral("not a font store")};
    const qint64 count = u16At(blob, 6);
    // Every entry is checked against the bytes before one is made.
    if (fontDirectoryEnd(count) > blob.size()) {
        return {FontStoreError::directoryPastEnd,
                QStringLiteral("font store directory of %1 entries runs past its %2 bytes").arg(count).arg(blob.size())};
    }
    Directory dir;
    dir.header = blob.first(kFontStoreHeaderSize).toByteArray();
    dir.entries.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const qsizetype at = qsizetype(fontDirectoryEnd(i));
        FontStoreEntry e;
        e.family = blob.sliced(at, kFontStoreNameSize).toByteArray();
        e.variant = blob.sliced(at + kFontStoreNameSize, kFontStoreNameSize).toByteArray();
        e.offset = u32At(blob, at + 32);
        e.length = u32At(blob, at + 36);
        dir.entries.append(std::move(e));
    }
    return dir;
}

bool inside(const FontStoreEntry& e, qint64 size)
{
    // Summed in 64 bits: offset 0xFFFFFFF0 with length 0x20 gives 0x100000010 and is refused,
    // where a 32-bit sum would wrap to 0x10 and pass.
    return qint64(e.offset) + qint64(e.length) <= size;
}

// `out` must already have its full size and both names must be exactly 16 bytes; replace() with
// another length would shift everything behind it.
void putEntry(QByteArray& out, qsizetype at, const FontStoreEntry& e)
{
    out.replace(at, kFontStoreNameSize, e.family);
    out.replace(at + kFontStoreNameSize, kFontStoreNameSize, e.variant);
    putU32(out, at + 32, e.offset);
    putU32(out, at + 36, e.length);
}

} // namespace

std::optional<quint32> fontStoreTotal(QByteArrayView header)
{
    if (header.size() < kFontStoreHeaderSize || header.first(4) != kFontMagic || quint8(header[4]) != 1)
        return std::nullopt;
    const quint32 total = u32At(header, 12);
    if (total < quint32(kFontStoreHeaderSize) || total > flash::kFontStoreMaxSize)
        return std::nullopt;
    return total;
}

FontStoreResult<QList<FontStoreEntry>> parseFontStore(QByteArrayView blob)
{
    const std::optional<quint32> total = fontStoreTotal(blob);
    if (!total)
        return {FontStoreError::badHeader, QStringLiteral("not a font store")};
    // Extra bytes are refused as well as missing ones. appendFontImage relies on this when it
    // takes everything after the directory as the data area.
    if (blob.size() != qsizetype(*total)) {
        return {FontStoreError::wrongLength,
                QStringLiteral("font store is %1 bytes, its header says %2").arg(blob.size()).arg(*total)};
    }
    FontStoreResult<Directory> dir = readDirectory(blob);
    if (!dir.ok())
        return dir.failure();
    QList<FontStoreEntry> entries = dir.takeValue().entries;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!inside(entries[i], blob.size()))
            return {FontStoreError::entryOutside, QStringLiteral("font %1 lies outside the font store").arg(i)};
    }
    return entries;
}

// A name of 16 or more units fills the field and leaves no terminating zero. A unit above 0xFF
// loses its high byte: U+0141 is stored as 'A'.
QByteArray encodeFontName(const QString& name)
{
    QByteArray out(kFontStoreNameSize, '\0');
    const qsizetype n = std::min<qsizetype>(name.size(), kFontStoreNameSize);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(name[i].unicode() & 0xFF);
    return out;
}

// The old data area moves down as one block to make room for one more entry. A store with one
// 10-byte font is 66 bytes; adding a 20-byte font puts the data at 96, pads it by 2, places the
// new font at 108 and makes a total of 128.
FontStoreResult<QByteArray> appendFontImage(QByteArrayView blob, const QString& family, const QString& variant,
                                            QByteArrayView ttf)
{
    FontStoreResult<QList<FontStoreEntry>> parsed = parseFontStore(blob);
    if (!parsed.ok())
        return parsed.failure();
    const QList<FontStoreEntry> old = parsed.takeValue();
    const qint64 n = old.size();
    // At 65535 fonts, n + 1 would wrap to 0 in the 16-bit count.
    if (n >= 0xFFFF)
        return {FontStoreError::tooManyFonts, QStringLiteral("font store full: it holds %1 fonts").arg(n)};

    const qint64 dataArea = blob.size() - fontDirectoryEnd(n);
    // Padding the area's length is enough to align the new font, because the header and each entry
    // are multiples of 4 bytes.
    const qint64 pad = padTo4(dataArea) - dataArea;
    const qint64 newStart = fontDirectoryEnd(n + 1);
    const qint64 total = newStart + dataArea + pad + ttf.size();
    if (total > qint64(flash::kFontStoreMaxSize))
        return tooLarge(total);

    QByteArray out(qsizetype(total), '\0');
    // The old header goes in first, which carries over the version and the reserved bytes; copied
    // later, it would undo the new count and total.
    out.replace(0, kFontStoreHeaderSize, blob.first(kFontStoreHeaderSize).toByteArray());
    putU16(out, 6, quint16(n + 1));
    putU32(out, 12, quint32(total));
    for (qint64 i = 0; i < n; ++i) {
        FontStoreEntry e = old[i];
        // The directory grew by one entry, so each old font lies exactly 40 bytes further on.
        e.offset += kFontStoreEntrySize;
        putEntry(out, qsizetype(fontDirectoryEnd(i)), e);
    }
    const qint64 fontAt = newStart + dataArea + pad;
    putEntry(out, qsizetype(fontDirectoryEnd(n)),
             {encodeFontName(family), encodeFontName(variant), quint32(fontAt), quint32(ttf.size())});
    out.replace(qsizetype(newStart), qsizetype(dataArea), blob.sliced(qsizetype(fontDirectoryEnd(n))).toByteArray());
    out.replace(qsizetype(fontAt), ttf.size(), ttf.toByteArray());
    return out;
}

// `skip` and `rename` are places in the old directory, and a value that matches no entry does
// nothing. When both name the same entry, it is dropped.
FontStoreResult<QByteArray> rebuildFontImage(QByteArrayView blob, int skip, int rename, const QString& family,
                                             const QString& variant)
{
    FontStoreResult<Directory> read = readDirectory(blob);
    if (!read.ok())
        return read.failure();
    const Directory dir = read.takeValue();

    QList<FontStoreEntry> kept;
    QList<QByteArrayView> data;
    for (qsizetype i = 0; i < dir.entries.size(); ++i) {
        // Passed over before the bounds check, so an entry whose data lies outside the store can
        // still be removed, while a kept one like that stops the rebuild.
        if (i == skip)
            continue;
        FontStoreEntry e = dir.entries[i];
        if (!inside(e, blob.size()))
            return {FontStoreError::entryOutside, QStringLiteral("font %1 lies outside the font store").arg(i)};
        if (i == rename) {
            e.family = encodeFontName(family);
            e.variant = encodeFontName(variant);
        }
        // Taken while e.offset is still the old one; the layout loop below overwrites it. data[k]
        // and kept[k] stay in step.
        data.append(blob.sliced(e.offset, e.length));
        kept.append(std::move(e));
    }

    // The result can be larger than the source, since fonts that were stored unpadded gain
    // padding. Two fonts of 10 and 7 bytes need 96 + 12 + 8 = 116.
    qint64 total = fontDirectoryEnd(kept.size());
    for (const FontStoreEntry& e : kept)
        total += padTo4(e.length);
    if (total > qint64(flash::kFontStoreMaxSize))
        return tooLarge(total);

    QByteArray out(qsizetype(total), '\0');
    out.replace(0, kFontStoreHeaderSize, dir.header);
    putU16(out, 6, quint16(kept.size()));
    putU32(out, 12, quint32(total));
    qint64 at = fontDirectoryEnd(kept.size());
    for (qsizetype k = 0; k < kept.size(); ++k) {
        kept[k].offset = quint32(at);
        putEntry(out, qsizetype(fontDirectoryEnd(k)), kept[k]);
        out.replace(qsizetype(at), data[k].size(), data[k].toByteArray());
        at += padTo4(kept[k].length);
    }
    return out;
}

} // namespace velto
