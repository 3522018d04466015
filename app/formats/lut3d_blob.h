#pragma once

// The device's "LUT3" blob: a 17 × 17 × 17 table of 12-bit values for its
// NOR flash.
#include <QByteArray>
#include <QString>

namespace velto::lut {

class CubeLut;

inline constexpr int kLut3dGridSize = 17;
inline constexpr int kLut3dHeaderSize = 40;
inline constexpr int kLut3dBlobSize = kLut3dHeaderSize + kLut3dGridSize * kLut3dGridSize * kLut3dGridSize * 3 * 2;
static_assert(kLut3dBlobSize == 29518);

// Little-endian: "LUT3", int32 −1, 32 name bytes (the first 31 UTF-16 units
// of `name`, each as its low 8 bits, zero-filled), then for every grid point
// (red fastest) R, G, B as 16-bit words of 0 to 4095, resampled trilinearly
// from `lut` whatever its size.
[[nodiscard]] QByteArray packLut3dBlob(const CubeLut& lut, const QString& name);

} // namespace velto::lut
