#pragma once

#include <QString>

namespace velto {

// The name a device answers to out of the box. The Setup page's host name
// field starts from the same value.
inline const QString kDefaultDeviceHostName = QStringLiteral("velto.local");
inline constexpr int kDefaultDevicePort = 9000;

// What the device announces over DNS-SD.
inline const QString kVeltoServiceType = QStringLiteral("_velto._udp");

// The per-user preferences store and its one key.
inline const QString kSettingsOrganisation = QStringLiteral("VELTO");
inline const QString kSettingsApplication = QStringLiteral("VELTO Controller");
inline const QString kRecentEndpointsKey = QStringLiteral("recent_endpoints");
inline constexpr int kMaxRecentEndpoints = 5;

// Set to 1 to keep discovery off the network: no DNS-SD browse through the
// plugin and no lookup of the default host name. For tests.
inline constexpr char kDiscoveryOfflineEnv[] = "VELTO_DISCOVERY_OFFLINE";

} // namespace velto
