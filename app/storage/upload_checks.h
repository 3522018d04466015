#pragma once

// The checks and defaults of the upload flows, apart from any dialog or
// flash access: what a font file must be, the names a file suggests, and
// the size a picture is brought to before it becomes a sprite.
#include <QByteArrayView>
#include <QSize>
#include <QString>

#include <optional>
#include <utility>

namespace velto {

// The most bytes one font may take in the device's store.
inline constexpr qint64 kMaxFontBytes = 49152;
// The most pixel bytes (height x floor((width + 1) / 2)) of an uploaded picture.
inline constexpr qint64 kMaxSpritePixelBytes = 0x3C000;
inline constexpr int kMaxSpriteWidth = 1920;
inline constexpr int kMaxSpriteName = 16;

// The most bytes a picture file may have before it is read for a sprite.
inline constexpr qint64 kMaxPictureFileBytes = qint64(64) << 20;

// What keeps `bytes` from being a TrueType font the device can draw.
enum class TtfFault {
    none,
    empty,
    tooShort,          // shorter than the 12-byte offset table
    directoryOutside,  // the table records run past the end of the file
    noGlyf,            // no "glyf" record: no TrueType outlines
    glyfOutside,       // the "glyf" record points past the end of the file
};
[[nodiscard]] TtfFault ttfFault(QByteArrayView bytes);

// True when `bytes` hold a whole TrueType table directory that lists a
// "glyf" table lying inside the file.
[[nodiscard]] bool ttfHasGlyf(QByteArrayView bytes);

// Why `bytes` cannot be uploaded as a font, or nothing when it can.
[[nodiscard]] std::optional<QString> fontUploadRefusal(QByteArrayView bytes);
// The same for a file of `size` bytes before it is read: only its size.
[[nodiscard]] std::optional<QString> fontSizeRefusal(qint64 size);

// Why a picture of `size` pixels cannot be opened to become a sprite (more
// pixels than the picture reader may decode at once), or nothing when it can.
[[nodiscard]] std::optional<QString> pictureDecodeRefusal(QSize size, qint64 decodeLimitBytes);

// Why a ".vpre" file's bytes cannot go into a preset slot: empty, shorter
// than the header, not a "PRST" image, a header whose payload size differs
// from what follows it, or larger than the largest slot. Nothing when it can.
[[nodiscard]] std::optional<QString> presetUploadRefusal(QByteArrayView image);
// The same for a file of `size` bytes before it is read: only its size.
[[nodiscard]] std::optional<QString> presetSizeRefusal(qint64 size);

// Family and variant from a font's file name: "Inter-Semi_Bold.ttf" gives
// ("Inter", "Semi Bold"), "Roboto.ttf" ("Roboto", "Regular").
[[nodiscard]] std::pair<QString, QString> defaultFontNames(const QString& fileName);

// The size a W x H picture is scaled to: at most 1920 wide, then cut by
// quarters until its pixel bytes fit.
[[nodiscard]] QSize spriteUploadSize(int width, int height);

// Why a picture scaled to `size` cannot become a sprite (nothing to show,
// a side past the store's 16-bit fields, or more than the sprite area once
// padded), or nothing when it can.
[[nodiscard]] std::optional<QString> spriteSizeRefusal(QSize size);

// A sprite's name from its file name: up to the first ".", only ASCII
// letters, digits, "_", " " and "-", at most 16 characters.
[[nodiscard]] QString spriteNameFromFile(const QString& fileName);

} // namespace velto
