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

// True when `bytes` is a TrueType table directory that lists a "glyf" table.
[[nodiscard]] bool ttfHasGlyf(QByteArrayView bytes);

// Why `bytes` cannot be uploaded as a font, or nothing when it can.
[[nodiscard]] std::optional<QString> fontUploadRefusal(QByteArrayView bytes);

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
