/*
 * Decides from sizes and bytes whether a font, preset or picture may be uploaded, and derives
 * default names and the scaled size of a sprite. The refusal functions return the text to show the
 * user, or nothing when the input passes. The font and preset size checks stand alone so that they
 * can run before a file is read, and the full checks repeat them on the bytes. A picture goes
 * through pictureDecodeRefusal before it is decoded, then spriteUploadSize, whose result
 * spriteSizeRefusal judges.
 */
#include "app/storage/upload_checks.h"

#include "app/formats/flash_map.h"
#include "app/formats/sprite_image.h"
#include "app/storage/asset_files.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

namespace velto {

// Walks the table directory in file order, and the first "glyf" record decides the result. The
// order of the checks matters, since each one makes the reads after it stay inside `bytes`.
TtfFault ttfFault(QByteArrayView bytes)
{
    constexpr qint64 kOffsetTable = 12;
    constexpr qint64 kRecord = 16;
    const qint64 size = bytes.size();
    if (size == 0)
        return TtfFault::empty;
    if (size < kOffsetTable)
        return TtfFault::tooShort;
    // The table count is a big-endian 16-bit number at offset 4, inside the 12 bytes just checked
    // for. With 10 tables the directory ends at 12 + 16 * 10 = 172, so a file of 171 bytes is
    // directoryOutside.
    const qint64 tables = qFromBigEndian<quint16>(bytes.data() + 4);
    // Every record is checked against the end once; the loop below relies on it.
    if (kOffsetTable + kRecord * tables > size)
        return TtfFault::directoryOutside;
    for (qint64 i = 0; i < tables; ++i) {
        const char* record = bytes.data() + kOffsetTable + kRecord * i;
        if (QByteArrayView(record, 4) != QByteArrayView("glyf"))
            continue;
        // A record is a 4-byte tag, a checksum, then the offset from the start of the file and the
        // length. A table that ends exactly at the end of the file still passes.
        const qint64 offset = qFromBigEndian<quint32>(record + 8);
        const qint64 length = qFromBigEndian<quint32>(record + 12);
        // Both are at most 2^32 - 1, so their 64-bit sum cannot wrap.
        return offset + length <= size ? TtfFault::none : TtfFault::glyfOutside;
    }
    return TtfFault::noGlyf;
}

bool ttfHasGlyf(QByteArrayView bytes)
{
    return ttfFault(bytes) == TtfFault::none;
}

std::optional<QString> fontSizeRefusal(qint64 size)
{
    // A font of exactly 49152 bytes is accepted.
    if (size > kMaxFontBytes) {
        return QStringLiteral("font is %1 KiB — the device holds %2 KiB per font. Subset it first with "
                              "tools/fonts/glyphpack.py add (it strips to ASCII).")
            .arg(size / 1024)
            .arg(kMaxFontBytes / 1024);
    }
    return std::nullopt;
}

std::optional<QString> fontUploadRefusal(QByteArrayView bytes)
{
    if (std::optional<QString> tooLarge = fontSizeRefusal(bytes.size()))
        return tooLarge;
    switch (ttfFault(bytes)) {
    case TtfFault::none:
        return std::nullopt;
    case TtfFault::empty:
        return QStringLiteral("the font file is empty — there is nothing to upload.");
    case TtfFault::tooShort:
        return QStringLiteral("the font file is only %1 bytes — too short to be a TrueType font.").arg(bytes.size());
    case TtfFault::directoryOutside:
        // Reading the count again is within bounds here, because ttfFault reports this fault only
        // for files of at least 12 bytes.
        return QStringLiteral("the font file is damaged — its table directory lists %1 tables, more than its "
                              "%2 bytes can hold.")
            .arg(qFromBigEndian<quint16>(bytes.data() + 4))
            .arg(bytes.size());
    case TtfFault::noGlyf:
        return QStringLiteral(
            "font has no TrueType glyf outlines (OTF/CFF?) — convert to .ttf first (glyphpack rejects these too).");
    case TtfFault::glyfOutside:
        return QStringLiteral("the font file is damaged — its glyf table lies past the end of the file (cut short?).");
    }
    return std::nullopt;
}

std::optional<QString> pictureDecodeRefusal(QSize size, qint64 decodeLimitBytes)
{
    const qint64 w = size.width();
    const qint64 h = size.height();
    // An image reader gives an invalid size, -1 x -1, when it cannot tell the dimensions in
    // advance. That is no reason to refuse, so the decoding itself has to settle it.
    if (w <= 0 || h <= 0)
        return std::nullopt;
    // The reader decodes the whole picture at 4 bytes a pixel before it scales it.
    if (decodeLimitBytes > 0 && w * h * 4 > decodeLimitBytes) {
        // The limit is turned back into pixels for the message: 256 MiB is 268435456 / 4 /
        // 1000000, shown as 67 megapixels. A limit of 0 means no limit and never gets here.
        return QStringLiteral("picture is %1 × %2 pixels — too large to open; at most %3 megapixels can be read")
            .arg(w)
            .arg(h)
            .arg(decodeLimitBytes / 4 / 1000000);
    }
    return std::nullopt;
}

std::optional<QString> presetSizeRefusal(qint64 size)
{
    // Nothing may be written past a slot: a file larger than the largest
    // slot has nowhere to go.
    if (size > qint64(flash::kLargePresetSize))
        return QStringLiteral("preset too large for a slot (%1 bytes)").arg(size);
    return std::nullopt;
}

std::optional<QString> presetUploadRefusal(QByteArrayView image)
{
    const qint64 size = image.size();
    if (size == 0)
        return QStringLiteral("the file is empty — not a .vpre preset");
    if (std::optional<QString> tooLarge = presetSizeRefusal(size))
        return tooLarge;
    // This has to come before the payload size is read from offset 4.
    if (size < kPresetHeaderSize) {
        return QStringLiteral("the file is only %1 bytes — too short for a .vpre preset, whose header alone is %2")
            .arg(size)
            .arg(kPresetHeaderSize);
    }
    if (!isPresetImage(image))
        return QStringLiteral("not a .vpre file");
    const qint64 payload = qFromLittleEndian<quint32>(image.data() + 4);
    // The sizes must match exactly, so a file with extra bytes at the end is refused just like one
    // cut short.
    if (payload != size - kPresetHeaderSize) {
        return QStringLiteral("the preset file is damaged — its header gives %1 bytes of settings, the file holds %2")
            .arg(payload)
            .arg(size - kPresetHeaderSize);
    }
    return std::nullopt;
}

std::pair<QString, QString> defaultFontNames(const QString& fileName)
{
    QString base = QFileInfo(fileName).fileName();
    base.remove(QStringLiteral(".ttf"), Qt::CaseSensitive);
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    const QStringList parts = base.split(separators);
    if (parts.size() <= 1)
        return {base, QStringLiteral("Regular")};
    return {parts.first(), parts.mid(1).join(QLatin1Char(' '))};
}

// Works in 64 bits, since height times 1920 can exceed an int. 4000 x 3000 first becomes 1920 x
// 1440, then 1440 x 1080, 1080 x 810, 810 x 607 (405 * 607 = 245835 bytes, still over 245760) and
// finally 607 x 455. Divisions round down, so a very flat picture can reach height 0: 4000 x 1
// gives 1920 x 0, which spriteSizeRefusal turns away.
QSize spriteUploadSize(int width, int height)
{
    qint64 w = width;
    qint64 h = height;
    if (w > kMaxSpriteWidth) {
        h = h * kMaxSpriteWidth / w;
        w = kMaxSpriteWidth;
    }
    while (h * spriteRowBytes(w) > kMaxSpritePixelBytes) {
        const qint64 nextW = w * 3 / 4;
        const qint64 nextH = h * 3 / 4;
        w = nextW;
        h = nextH;
    }
    return {int(w), int(h)};
}

std::optional<QString> spriteSizeRefusal(QSize size)
{
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (w <= 0 || h <= 0)
        return QStringLiteral("picture is %1 × %2 after scaling — nothing to store").arg(w).arg(h);
    // Rounds up to the multiple of 32 that convertSprite pads to, so 607 counts as 608. The height
    // can still be too large after spriteUploadSize: 1 x 200000 needs 200000 pixel bytes and is
    // not scaled, but is past 65535.
    const qint64 padded = (w + 31) / 32 * 32;
    if (padded > 0xFFFF || h > 0xFFFF)
        return QStringLiteral("picture is %1 × %2 after scaling — a sprite is at most 65535 pixels a side").arg(w).arg(h);
    // Counts a store holding this sprite alone; sprites already on the device are not part of the
    // sum.
    const qint64 bytes = kSpriteHeaderSize + kSpriteEntrySize + h * spriteRowBytes(padded);
    if (bytes > kSpriteAreaSize)
        return QStringLiteral("picture is %1 × %2 after scaling — too large for the sprite area").arg(w).arg(h);
    return std::nullopt;
}

// Characters that are not kept are dropped without a substitute and do not count towards the 16.
// "cat.v1.png" and "cat.v2.png" both give "cat", so uploading the second replaces the first. The
// result is empty when nothing before the first dot can be kept.
QString spriteNameFromFile(const QString& fileName)
{
    const QString base = QFileInfo(fileName).fileName();
    const QString stem = base.left(base.indexOf(QLatin1Char('.')) < 0 ? base.size() : base.indexOf(QLatin1Char('.')));
    QString out;
    for (const QChar c : stem) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                          u == ' ' || u == '-';
        if (keep)
            out += c;
        if (out.size() == kMaxSpriteName)
            break;
    }
    return out;
}

} // namespace velto
