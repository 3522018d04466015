#pragma once

// What the parts of the device link share: the handshake's addresses and how
// a sender's address is compared with the device's.
#include <QHostAddress>
#include <QString>

#include <exception>

namespace velto::network_detail {

inline const QString kSync = QStringLiteral("/sync");
inline const QString kAck = QStringLiteral("/ack");

// An IPv4-mapped IPv6 address as the IPv4 address it stands for, so that a
// device reached over IPv4 is recognised whichever way the socket reports it.
QHostAddress plainAddress(const QHostAddress& address);
// The same host, ignoring a scope that only one side names.
bool sameHost(const QHostAddress& a, const QHostAddress& b);
// "address:port", an IPv4-mapped address shown as IPv4.
QString endpointText(const QHostAddress& address, quint16 port);
QString errorText(const std::exception_ptr& error);

} // namespace velto::network_detail
