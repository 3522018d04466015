#pragma once

#include "plugins/discovery/dns_sd_backend.h"

#include <QString>

#include <memory>

namespace velto::engine {
class Messenger;
class MethodChannel;
class PluginRegistrar;
}

namespace velto::plugins {

inline const QString kDiscoveryChannel = QStringLiteral("velto/discovery");

// Native side of device discovery (DNS-SD browse and resolve) on its channel.
//   "startBrowse" {type: text} -> handle (integer), or the error "unavailable"
//   "stopBrowse" {handle}      -> nothing
// and, to the application, after every change of a browse:
//   "services" {handle, services: [{name, host, port (integer or null),
//                                   addresses: [{family: 4 or 6, address}]}]}
void registerDiscoveryPlugin(engine::PluginRegistrar* registrar);

// The same handler on any channel and back end.
void installDiscoveryHandler(const engine::MethodChannel& channel, std::unique_ptr<dnssd::Backend> backend);
// The platform's back end on the host's side of this messenger.
void registerDiscoveryPluginOn(engine::Messenger* messenger);

} // namespace velto::plugins
