#pragma once

#include <QString>

namespace velto::engine {
class PluginRegistrar;
}

namespace velto::plugins {

inline const QString kDiscoveryChannel = QStringLiteral("velto/discovery");

// Native side of device discovery (DNS-SD browse and resolve) on its channel.
void registerDiscoveryPlugin(engine::PluginRegistrar* registrar);

} // namespace velto::plugins
