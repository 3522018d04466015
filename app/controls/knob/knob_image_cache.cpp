/*
 * Builds the picture store on first call, capped at kKnobImageCapacity.
 */
#include "app/controls/knob/knob_image_cache.h"

namespace velto {

KnobImageCache& knobImageCache()
{
    static KnobImageCache cache(kKnobImageCapacity);
    return cache;
}

} // namespace velto
