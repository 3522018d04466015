#pragma once

#include <QString>

namespace velto::engine {
class PluginRegistrar;
}

namespace velto::plugins {

inline const QString kShareChannel = QStringLiteral("velto/share");

// Native side of sharing: "share" with a map {"text": string[, "subject":
// string]}. The desktop here has no share sheet; what it offers every
// program is the clipboard, so the text is put there.
void registerSharePlugin(engine::PluginRegistrar* registrar);

} // namespace velto::plugins
