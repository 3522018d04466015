/*
 * Builds the layer store on first call, capped at kKnobLayerCapacity.
 */
#include "app/controls/knob/knob_layer_cache.h"

namespace velto {

KnobLayerCache& knobLayerCache()
{
    static KnobLayerCache cache(kKnobLayerCapacity);
    return cache;
}

} // namespace velto
