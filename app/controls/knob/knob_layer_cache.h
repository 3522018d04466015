#pragma once

#include "app/controls/common/bounded_cache.h"

#include <QHash>
#include <QImage>
#include <QPoint>

namespace velto {

// What every picture of one knob size shares, whatever its value: the lit
// track, the value ring (fill, highlight and noise) painted all the way
// round, from which each picture strokes only its span, and the blurred
// sides of its notches. All in device pixels.
struct KnobNotchKey {
    ExactReal position;  // normalised, as drawn
    ExactReal halfAngle;

    bool operator==(const KnobNotchKey&) const = default;
    friend size_t qHash(const KnobNotchKey& k, size_t seed = 0)
    {
        return qHashMulti(seed, k.position, k.halfAngle);
    }
};

// The blurred lines along the sides of one notch, those facing the light
// and those facing away, each with the device pixel of its top-left; a null
// image where there are none. The value does not move them.
struct KnobNotchSides {
    QPoint litAt;
    QImage lit;
    QPoint shadedAt;
    QImage shaded;
};

struct KnobLayers {
    QImage track;
    QImage ring;
    // Made the first time a picture of this size has a notch there.
    mutable QHash<KnobNotchKey, KnobNotchSides> notchSides;
};

struct KnobLayerKey {
    ExactReal width;
    ExactReal height;
    ExactReal devicePixelRatio = 1.0;
    ExactReal lightAzimuth;
    ExactReal lightPolar;
    bool noise = false;

    bool operator==(const KnobLayerKey&) const = default;
    friend size_t qHash(const KnobLayerKey& k, size_t seed = 0)
    {
        return qHashMulti(seed, k.width, k.height, k.devicePixelRatio, k.lightAzimuth, k.lightPolar, k.noise);
    }
};

// The process-wide store of shared knob layers. A handful of knob sizes and
// pixel ratios are in use at a time, so it is small; the first stored goes
// when a new one would pass the cap.
using KnobLayerCache = BoundedCache<KnobLayerKey, KnobLayers, CacheEviction::firstStored>;
inline constexpr int kKnobLayerCapacity = 16;

// Lives until exit, like the knob image cache.
KnobLayerCache& knobLayerCache();

} // namespace velto
