#pragma once

// What the Files page lists and how it shows it, apart from any widget or
// device request: the rows, the flash use per region, sizes as text, the
// sort order, a sprite as a picture, and names turned into file names.
#include "app/formats/sprite_image.h"

#include <QByteArrayView>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace velto {

// In this order; the order is also the "Type" sort order.
enum class AssetType { font, sprite, preset };

struct AssetFile {
    AssetType type = AssetType::font;
    QString name;
    qint64 size = 0;
    int index = 0;  // the font's device index, the sprite's store index or the preset's slot
    QString details;
    // False for a place the device listed but never described: the row
    // says so and offers no action, since nothing says which asset it is.
    bool readable = true;

    friend bool operator==(const AssetFile&, const AssetFile&) = default;
};

struct RegionUsage {
    QString name;
    qint64 used = 0;

    friend bool operator==(const RegionUsage&, const RegionUsage&) = default;
};

// "Font", "Sprite", "Preset".
QString assetTypeName(AssetType type);

// The row for place `index` of a listing whose description never came.
AssetFile unreadableAsset(AssetType type, int index);

// "1023 B", "1.0 KB", "1.0 MB".
QString formatSize(qint64 bytes);

enum class AssetColumn { name = 0, type = 1, size = 2 };

// A sorted copy: by the column, then by the lower-cased names; descending
// reverses the whole order, tie-break included.
QList<AssetFile> sortedAssets(QList<AssetFile> files, AssetColumn column, bool ascending);

// The usage bar over the whole 16 MiB flash.
struct UsageSegment {
    QString name;
    QColor color;
    qint64 used = 0;
    int weight = 0;
};
struct UsageBar {
    QList<UsageSegment> regions;  // fonts, sprites, presets: those using 1 byte or more
    qint64 freeBytes = 0;
    int freeWeight = 0;           // 0 once the regions fill the flash
};
UsageBar usageBar(const QList<RegionUsage>& regions);

// The sprite as a picture: each palette entry decoded as the converter and
// the palette editor write it (limited-range red, green, blue in bytes 0,
// 3 and 2; opacity 0 to 15 or 255 in byte 1), index 0 transparent.
QImage spriteToImage(const SpriteAsset& sprite);
QByteArray spriteToPng(const SpriteAsset& sprite);

// One safe file-name component from device data: no path separators,
// control or reserved characters, no leading dots; "file" when nothing is left.
QString safeFileName(const QString& name);

// The preset image's header: "PRST" and a name in bytes 8 to 39.
inline constexpr int kPresetHeaderSize = 104;
[[nodiscard]] bool isPresetImage(QByteArrayView bytes);
// The name up to its first zero byte, one character per byte.
[[nodiscard]] QString presetImageName(QByteArrayView bytes);

} // namespace velto
