#pragma once

// The recent device endpoints in the per-user preferences store. Every save
// re-reads the store first, so no holder drops what another wrote since it
// loaded.
#include "app/link/endpoint.h"

#include <QString>
#include <QStringList>

namespace velto {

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
