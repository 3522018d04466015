#pragma once

// What discovery makes of the browser's services and when it connects where,
// as plain functions of its state.
#include "app/link/discovery_browser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velto {

// One discovered device endpoint.
struct NetworkAddress {
    QString host;   // the resolved numeric address, else the service's host name
    int port = 0;
    QString label;  // host name, else instance name; empty for none

    // "host:port", always with the port.
    QString toString() const { return QStringLiteral("%1:%2").arg(host).arg(port); }
    bool operator==(const NetworkAddress&) const = default;
};

// The devices among the services: resolved ones only, IPv4 preferred, the
// first of each address and port.
QList<NetworkAddress> devicesFromServices(const QList<DiscoveredService>& services);

// The device to connect to without asking: the first recent endpoint, most
// recent first, that a found device matches exactly, else the only device.
std::optional<NetworkAddress> automaticTarget(const QList<NetworkAddress>& devices, const QStringList& recents);

struct ConnectCandidate {
    QString host;
    int port = 0;
    QString label;
    bool operator==(const ConnectCandidate&) const = default;
};

struct ReconnectState {
    bool connected = false;
    bool attemptRunning = false;
    bool demoMode = false;
    QList<NetworkAddress> devices;
    QStringList recents;
    // The user's own connection holds the link.
    bool userHolds = false;
};

struct ReconnectDecision {
    enum class Kind {
        nothing,   // connected, an attempt running, demo mode, or the user's
        target,    // connect to `first`, and stop there whatever comes of it
        picker,    // several devices and none is known: the user chooses
        fallback,  // try `first` (the most recent endpoint) if any, then,
                   // once the search has timed out, the default host
    };
    Kind kind = Kind::nothing;
    std::optional<ConnectCandidate> first;
};

ReconnectDecision decideReconnect(const ReconnectState& state);

// The default host on the default port, the last thing tried.
ConnectCandidate defaultHostCandidate();

} // namespace velto
