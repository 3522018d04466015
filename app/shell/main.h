#pragma once

#include <QString>

namespace velto {

inline const QString kWindowSizeChannel = QStringLiteral("velto/window_size");
inline const QString kWindowTitle = QStringLiteral("VELTO Controller");

// The application's entry, run by the engine once the host has started it.
// It returns at once; everything it starts runs under the top-level guard.
void appMain();

} // namespace velto
