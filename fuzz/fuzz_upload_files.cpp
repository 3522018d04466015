// Any bytes as a font or a preset file the user picked: the checks before
// an upload. A font they accept has its whole table directory and its glyf
// table inside the bytes; a preset they accept agrees with its own header.
#include "app/storage/asset_files.h"
#include "app/storage/upload_checks.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const bool fontRefused = fontUploadRefusal(bytes).has_value();
    if (ttfFault(bytes) == TtfFault::none) {
        const qint64 tables = qFromBigEndian<quint16>(bytes.data() + 4);
        if (12 + 16 * tables > qint64(size))
            std::abort();
        bool found = false;
        for (qint64 i = 0; i < tables && !found; ++i) {
            const char* record = bytes.data() + 12 + 16 * i;
            if (QByteArrayView(record, 4) != QByteArrayView("glyf"))
                continue;
            found = true;
            if (qint64(qFromBigEndian<quint32>(record + 8)) + qFromBigEndian<quint32>(record + 12) > qint64(size))
                std::abort();
        }
        if (!found || (!fontRefused && qint64(size) > kMaxFontBytes))
            std::abort();
    } else if (!fontRefused) {
        std::abort();
    }

    if (!presetUploadRefusal(bytes)) {
        if (qint64(size) < kPresetHeaderSize || !isPresetImage(bytes))
            std::abort();
        if (qFromLittleEndian<quint32>(bytes.data() + 4) != size - kPresetHeaderSize)
            std::abort();
    }
    return 0;
}
