/*
 * An image is recognised by its size and leading magic before an upload, checksummed with zlib,
 * and device numbers are narrowed to int32. The file check reads four bytes and hands them to the
 * same test that serves images in memory.
 */
#include "app/formats/firmware_image.h"

#include "app/formats/whole_int32.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <limits>

namespace velto {

bool FirmwareImage::hasHeader(QByteArrayView bytes, qint64 fileSize)
{
    // The view's own length is checked too, because the read below needs four bytes whatever
    // `fileSize` says.
    if (fileSize < kMinSize || bytes.size() < 4)
        return false;
    return qFromLittleEndian<quint32>(bytes.data()) == kMagic;
}

bool FirmwareImage::fileHasHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < kMinSize)
        return false;
    // A failed or short read gives fewer than four bytes, which hasHeader rejects.
    return hasHeader(file.read(4), size);
}

quint32 FirmwareImage::crc32(QByteArrayView bytes)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    qsizetype left = bytes.size();
    // zlib takes a 32-bit length; feed larger inputs in parts.
    while (left > 0) {
        const uInt part = uInt(std::min<qsizetype>(left, std::numeric_limits<uInt>::max()));
        crc = ::crc32(crc, data, part);
        data += part;
        left -= part;
    }
    return quint32(crc);
}

std::optional<qint32> wholeNumber(const OscArg& arg)
{
    if (arg.isInt()) {
        const qint64 v = arg.toInt();
        if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
            return std::nullopt;
        return qint32(v);
    }
    if (!arg.isReal())
        return std::nullopt;
    return wholeInt32(std::trunc(arg.toReal()));
}

} // namespace velto
