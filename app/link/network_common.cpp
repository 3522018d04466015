/*
 * Reduces IPv4-mapped addresses to plain IPv4 before comparing or printing them, so both spellings
 * of a device give the same result.
 */
#include "app/link/network_common.h"

#include "engine/error_guard.h"

#include <cstring>

namespace velto::network_detail {

// device reached over IPv4 is recognised whichever way the socket reports it.
QHostAddress plainAddress(const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bool isV4 = false;
        // Sets isV4 for a mapped ::ffff:a.b.c.d; an ordinary IPv6 address leaves it false and is
        // returned unchanged, scope included.
        const quint32 v4 = address.toIPv4Address(&isV4);
        if (isV4)
            return QHostAddress(v4);
    }
    return address;
}

bool sameHost(const QHostAddress& a, const QHostAddress& b)
{
    // The usual case, for every datagram: two IPv4 addresses.
    if (a.protocol() == QAbstractSocket::IPv4Protocol && b.protocol() == QAbstractSocket::IPv4Protocol)
        return a.toIPv4Address() == b.toIPv4Address();
    const QHostAddress x = plainAddress(a);
    const QHostAddress y = plainAddress(b);
    if (x.protocol() != y.protocol())
        return false;
    // The protocols are equal here, so testing x settles it for y too.
    if (x.protocol() == QAbstractSocket::IPv4Protocol)
        return x.toIPv4Address() == y.toIPv4Address();
    const Q_IPV6ADDR p = x.toIPv6Address();
    const Q_IPV6ADDR q = y.toIPv6Address();
    if (std::memcmp(p.c, q.c, sizeof p.c) != 0)
        return false;
    // Equal bytes under scopes eth0 and eth1 are different hosts, yet each matches the unscoped
    // form, so this comparison is not transitive.
    return x.scopeId().isEmpty() || y.scopeId().isEmpty() || x.scopeId() == y.scopeId();
}

QString endpointText(const QHostAddress& address, quint16 port)
{
    // IPv6 gets no brackets, so the port is what follows the last colon.
    return QStringLiteral("%1:%2").arg(plainAddress(address).toString()).arg(port);
}

QString errorText(const std::exception_ptr& error)
{
    return engine::describeError(error);
}

} // namespace velto::network_detail
