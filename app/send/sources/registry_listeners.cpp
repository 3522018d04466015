/*
 * Keeps each address with the listener registered on it, in the order of the listen() calls. The
 * destructor hands the same pairs back to the registry, and seed() reaches only the pairs added
 * before it runs.
 */
#include "app/send/sources/registry_listeners.h"

#include "app/link/osc_registry.h"

namespace velto {

RegistryListeners::~RegistryListeners()
{
    auto& registry = OscRegistry::instance();
    for (const auto& [address, listener] : m_listeners)
        registry.unregisterListener(address, listener);
}

void RegistryListeners::listen(const QString& address, OscListener listener)
{
    auto& registry = OscRegistry::instance();
    registry.registerAddress(address);
    // The listener is still needed here, so the move into the list has to come last.
    registry.registerListener(address, listener);
    m_listeners.emplace_back(address, std::move(listener));
}

void RegistryListeners::seed() const
{
    const auto& params = OscRegistry::instance().allParams();
    for (const auto& [address, listener] : m_listeners) {
        const OscParam* param = params.find(address);
        if (param && !param->value().isEmpty())
            listener(param->value());
    }
}

QStringList RegistryListeners::addresses() const
{
    QStringList out;
    for (const auto& entry : m_listeners)
        out << entry.first;
    return out;
}

} // namespace velto
