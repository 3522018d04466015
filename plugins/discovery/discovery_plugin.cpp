#include "plugins/discovery/discovery_plugin.h"

#include "engine/engine.h"

namespace velto::plugins {

void registerDiscoveryPlugin(engine::PluginRegistrar* registrar)
{
    // The browser is not in place yet; a call gets a definite answer rather
    // than waiting on a channel nobody serves.
    registrar->channel(kDiscoveryChannel)
        .setMethodCallHandler([](const engine::MethodCall&, engine::MethodChannel::Result result) {
            result(engine::MethodResult::notImplemented());
        });
}

} // namespace velto::plugins
