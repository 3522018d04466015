/*
 * Fills one zeroed buffer of fixed size: the tag, the −1 and the name at set places, then the
 * table through a pointer that moves two bytes per channel, so the order of the loops is the order
 * in the blob.
 */
#include "app/formats/lut3d_blob.h"

#include "app/formats/cube_lut.h"
#include "app/formats/unit_clamp.h"

#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velto::lut {
namespace {

constexpr int kNameBytes = 32;
constexpr double kFullScale = 4095;

} // namespace

QByteArray packLut3dBlob(const CubeLut& lut, const QString& name)
{
    QByteArray blob(kLut3dBlobSize, '\0');
    auto* out = reinterpret_cast<uchar*>(blob.data());
    std::memcpy(out, "LUT3", 4);
    qToLittleEndian<std::int32_t>(-1, out + 4);
    // The last name byte stays 0, so the device always finds a terminator.
    const qsizetype units = std::min<qsizetype>(name.size(), kNameBytes - 1);
    for (qsizetype i = 0; i < units; ++i)
        out[8 + i] = uchar(name.at(i).unicode() & 0xFF);

    // The table starts at byte 40, after 4 + 4 + 32 bytes.
    uchar* word = out + kLut3dHeaderSize;
    // A double, so that r / e is not an integer division: r = 8 samples at 0.5 and r = 16 at
    // exactly 1.
    const double e = kLut3dGridSize - 1;
    for (int b = 0; b < kLut3dGridSize; ++b)
        for (int g = 0; g < kLut3dGridSize; ++g)
            for (int r = 0; r < kLut3dGridSize; ++r) {
                const Rgb s = lut.sample(r / e, g / e, b / e);
                for (double c : s) {
                    // Rounded half away from zero: 0.5 gives 2048.
                    qToLittleEndian<std::uint16_t>(std::uint16_t(std::lround(clampUnit(c) * kFullScale)), word);
                    word += 2;
                }
            }
    return blob;
}

} // namespace velto::lut
