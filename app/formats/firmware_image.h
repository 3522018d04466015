#pragma once

// What the firmware upload checks and computes on an image's bytes: the
// MCUboot header magic, each chunk's CRC-32, and whole numbers taken from the
// device's acknowledgements.
#include "app/formats/osc_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velto {

struct FirmwareImage {
    // An image is at least this long, header included.
    static constexpr qsizetype kMinSize = 32;
    // Bytes 0 to 3, little-endian.
    static constexpr quint32 kMagic = 0x96F3B83D;
    // The size goes out as an int32.
    static constexpr qint64 kMaxSize = 0x7FFFFFFF;

    inline static const QString kInvalidText = QStringLiteral(
        "The selected file is not a valid VELTO firmware image (missing MCUboot header).");

    // Whether `bytes`, the start of a file of `fileSize` bytes, can be an
    // image: the file is at least kMinSize long and its first four bytes hold
    // the magic. With the whole file, `fileSize` is bytes.size().
    [[nodiscard]] static bool hasHeader(QByteArrayView bytes, qint64 fileSize);
    [[nodiscard]] static bool hasHeader(QByteArrayView wholeImage) { return hasHeader(wholeImage, wholeImage.size()); }

    // The check before an upload starts: reads only the file's first bytes.
    // Any error on the way counts as invalid.
    [[nodiscard]] static bool fileHasHeader(const QString& path);

    // The standard CRC-32 (zlib, IEEE 802.3) of `bytes`.
    [[nodiscard]] static quint32 crc32(QByteArrayView bytes);
};

// A device number as a whole number: an integer as it is, a real truncated
// toward zero. Nothing for any other kind, and for a real that is not finite
// or lies outside the int32 range the device speaks.
[[nodiscard]] std::optional<qint32> wholeNumber(const OscArg& arg);

} // namespace velto
