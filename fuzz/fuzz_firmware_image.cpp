// Any bytes as a firmware image: the header check on the whole image and on
// a file's first bytes must agree, and the chunk CRCs must add up to the
// whole image's.
#include "app/formats/firmware_image.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    const QByteArrayView image(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool whole = FirmwareImage::hasHeader(image);
    // The check before an upload sees only the first four bytes and the size.
    const bool head = FirmwareImage::hasHeader(image.first(std::min<qsizetype>(4, image.size())), image.size());
    if (whole != head)
        std::abort();
    if (whole && (image.size() < FirmwareImage::kMinSize || uint8_t(image[0]) != 0x3D))
        std::abort();

    // Chunks of the size in the first byte, their CRCs combined, equal the whole.
    const qsizetype chunk = size > 0 ? qsizetype(data[0]) + 1 : 1;
    uLong combined = crc32(0L, Z_NULL, 0);
    for (qsizetype offset = 0; offset < image.size(); offset += chunk) {
        const QByteArrayView part = image.sliced(offset, std::min(chunk, image.size() - offset));
        combined = crc32_combine(combined, FirmwareImage::crc32(part), z_off_t(part.size()));
    }
    if (quint32(combined) != FirmwareImage::crc32(image))
        std::abort();
    return 0;
}
