#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace velto {

// The CRC-32 of zlib and PNG (ISO-HDLC); "123456789" gives 0xCBF43926.
[[nodiscard]] quint32 crc32(QByteArrayView bytes);

// The same bits as a signed 32-bit integer, the way the flash write sends it.
[[nodiscard]] constexpr qint32 signedCrc(quint32 crc)
{
    return static_cast<qint32>(crc);
}

} // namespace velto
