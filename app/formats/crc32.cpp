/*
 * Computes the checksum through zlib, seeded by its null-buffer call; empty input gives 0.
 */
#include "app/formats/crc32.h"

#include <zlib.h>

namespace velto {

quint32 crc32(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    return quint32(::crc32_z(::crc32_z(0, nullptr, 0), data, size_t(bytes.size())));
}

} // namespace velto
