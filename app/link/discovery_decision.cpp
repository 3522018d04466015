/*
 * Reduces the browser's services to distinct endpoints and chooses among them with the help of the
 * recent ones. The list from devicesFromServices has the form decideReconnect expects in its
 * state; that function asks automaticTarget first and turns to the picker or the fallback when no
 * device is named. Nothing here keeps state or connects, so acting on the decision is left to the
 * caller.
 */
#include "app/link/discovery_decision.h"

#include "app/link/discovery_defaults.h"
#include "app/link/discovery_recents.h"

#include <QSet>

namespace velto {

QList<NetworkAddress> devicesFromServices(const QList<DiscoveredService>& services)
{
    QList<NetworkAddress> devices;
    QSet<QString> seen;
    for (const DiscoveredService& s : services) {
        if (!s.port)
            continue;
        QString host;
        if (!s.addresses.isEmpty()) {
            // The first address stands unless the loop finds an IPv4 one further on.
            host = s.addresses.first().text;
            for (const DiscoveredAddress& a : s.addresses) {
                if (!a.ipv6) {
                    host = a.text;
                    break;
                }
            }
        } else {
            host = s.hostName;
        }
        if (host.isEmpty())
            continue;
        // parseEndpoint drops trailing dots too, so the exact comparison in automaticTarget can
        // match.
        host = withoutTrailingDots(host);
        const QString label = withoutTrailingDots(s.hostName.isEmpty() ? s.instanceName : s.hostName);
        const QString key = QStringLiteral("%1:%2").arg(host).arg(*s.port);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        devices.append(NetworkAddress{host, *s.port, label});
    }
    return devices;
}

std::optional<NetworkAddress> automaticTarget(const QList<NetworkAddress>& devices, const QStringList& recents)
{
    if (devices.isEmpty())
        return std::nullopt;
    // Recents form the outer loop so that recency outranks the browser's order: with recents A, B
    // and devices B, A, the result is A.
    for (const QString& text : recents) {
        const EndpointParse endpoint = parseEndpoint(text, EndpointSyntax::stored);
        if (!endpoint.ok())
            continue;
        for (const NetworkAddress& d : devices) {
            if (d.host == endpoint.value().host && d.port == endpoint.value().port)
                return d;
        }
    }
    if (devices.size() == 1)
        return devices.first();
    return std::nullopt;
}

ReconnectDecision decideReconnect(const ReconnectState& state)
{
    using Kind = ReconnectDecision::Kind;
    if (state.connected || state.attemptRunning || state.demoMode || state.userHolds)
        return {Kind::nothing, std::nullopt};
    if (const auto target = automaticTarget(state.devices, state.recents))
        return {Kind::target, ConnectCandidate{target->host, target->port, target->label.isEmpty() ? target->host : target->label}};
    if (state.devices.size() >= 2)
        return {Kind::picker, std::nullopt};
    // Just an empty device list gets this far, since a single device is a target and several go to
    // the picker. If the newest recent endpoint does not parse, `first` stays empty; older ones
    // are not tried.
    ReconnectDecision d{Kind::fallback, std::nullopt};
    if (!state.recents.isEmpty()) {
        if (const EndpointParse recent = parseEndpoint(state.recents.first(), EndpointSyntax::stored); recent.ok())
            d.first = ConnectCandidate{recent.value().host, recent.value().port, recent.value().host};
    }
    return d;
}

ConnectCandidate defaultHostCandidate()
{
    return {kDefaultDeviceHostName, kDefaultDevicePort, kDefaultDeviceHostName};
}

} // namespace velto
