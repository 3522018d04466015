#include "app/controls/knob/knob_layer_cache.h"

namespace velto {

KnobLayerCache& KnobLayerCache::instance()
{
    // Lives until exit, like the knob image cache.
    static KnobLayerCache cache;
    return cache;
}

const KnobLayers* KnobLayerCache::find(const KnobLayerKey& key) const
{
    for (const auto& [k, layers] : m_entries) {
        if (k == key)
            return &layers;
    }
    return nullptr;
}

const KnobLayers& KnobLayerCache::insert(const KnobLayerKey& key, KnobLayers layers)
{
    for (auto& [k, held] : m_entries) {
        if (k == key) {
            held = std::move(layers);
            return held;
        }
    }
    while (m_entries.size() >= size_t(kCapacity))
        m_entries.pop_front();
    m_entries.emplace_back(key, std::move(layers));
    return m_entries.back().second;
}

} // namespace velto
