#pragma once

#include <QString>

class QUrl;

namespace velto::engine {
class PluginRegistrar;
}

namespace velto::plugins {

inline const QString kUrlLauncherChannel = QStringLiteral("velto/url_launcher");

// Native side of URL launching: "canLaunch" and "launch", each with the URL
// as a string. Only web and mail addresses are opened: a URL handed to the
// desktop can otherwise name a local file or program to run.
void registerUrlLauncherPlugin(engine::PluginRegistrar* registrar);

bool isLaunchableUrl(const QUrl& url);

} // namespace velto::plugins
