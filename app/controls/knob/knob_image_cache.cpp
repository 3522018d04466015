#include "app/controls/knob/knob_image_cache.h"

namespace velto {

KnobImageCache& KnobImageCache::instance()
{
    // Lives until exit, like the other process-wide singletons.
    static KnobImageCache cache;
    return cache;
}

const QImage* KnobImageCache::find(const QString& key) const
{
    const auto it = m_images.constFind(key);
    return it == m_images.constEnd() ? nullptr : &it.value();
}

void KnobImageCache::insert(const QString& key, QImage image)
{
    auto it = m_images.find(key);
    if (it != m_images.end()) {
        // Replacing a picture keeps its place in the eviction order.
        it.value() = std::move(image);
        return;
    }
    m_images.insert(key, std::move(image));
    m_order.push_back(key);
    while (m_order.size() > size_t(kCapacity)) {
        m_images.remove(m_order.front());
        m_order.pop_front();
    }
}

void KnobImageCache::clear()
{
    m_images.clear();
    m_order.clear();
}

} // namespace velto
