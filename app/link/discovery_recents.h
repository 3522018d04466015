#pragma once

// The recent device endpoints: their text form and their place in the
// per-user preferences store. Discovery and the connection field both keep
// a copy; every save re-reads the store first, so neither drops what the
// other wrote since it loaded.
#include <QString>
#include <QStringList>

#include <optional>

namespace velto {

struct Endpoint {
    QString host;
    int port = 0;
    bool operator==(const Endpoint&) const = default;
};

// "host" on the default port, otherwise "host:port", with the host in
// brackets when it holds a ":" ("[fe80::1]:9010").
QString formatEndpoint(const QString& host, int port);

// Reads a stored text back. Lenient, since the texts come from
// formatEndpoint: after "]" anything but ":" and a valid port means the
// default port. Returns none for texts that name no host or a bad port.
std::optional<Endpoint> parseRecentEndpoint(const QString& text);

// `host` without the trailing dots of a fully qualified name.
QString withoutTrailingDots(QString host);

// `list` with `text` moved or added to the front, at most five entries.
QStringList withRecent(QStringList list, const QString& text);

namespace recent_endpoints {

// The stored list; empty when there is none.
QStringList load();

// Re-reads the store, puts the endpoint at its front and writes it back.
// Returns the list as written.
QStringList save(const QString& host, int port);

} // namespace recent_endpoints

} // namespace velto
