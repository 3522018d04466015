#pragma once

#include "app/controls/common/bounded_cache.h"

#include <QImage>
#include <QList>

namespace velto {

// Everything that changes a knob picture. The size is in whole logical
// pixels, the position, zero and snap points in whole steps of 1/240, each
// rounded half away from zero; non-finite input (never expected) counts as 0.
struct KnobPictureKey {
    qint64 width = 0;
    qint64 height = 0;
    qint64 position = 0;
    bool bipolar = false;
    qint64 zero = -1; // -1 without a zero position
    QList<qint64> ticks;
    ExactReal lightAzimuth;
    ExactReal lightPolar;
    ExactReal ringWidth;
    ExactReal tickLength;
    ExactReal tickHalfAngle;
    bool noise = false;
    ExactReal devicePixelRatio = 1.0;

    bool operator==(const KnobPictureKey&) const = default;
    friend size_t qHash(const KnobPictureKey& k, size_t seed = 0)
    {
        return qHashMulti(seed, k.width, k.height, k.position, k.bipolar, k.zero, k.ticks, k.lightAzimuth,
                          k.lightPolar, k.ringWidth, k.tickLength, k.tickHalfAngle, k.noise, k.devicePixelRatio);
    }
};

// The process-wide store of rasterised knob pictures. Bounded: the first
// stored goes first, and a hit does not move a key, so a knob that is never
// redrawn still ages out.
using KnobImageCache = BoundedCache<KnobPictureKey, QImage, CacheEviction::firstStored>;
inline constexpr int kKnobImageCapacity = 400;

// Lives until exit, like the other process-wide singletons.
KnobImageCache& knobImageCache();

} // namespace velto
