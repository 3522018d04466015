/*
 * Answers "canLaunch" and "launch" with one handler, so both judge a URL by the same
 * isLaunchableUrl test. Only "launch" goes on to the desktop.
 */
#include "plugins/url_launcher/url_launcher_plugin.h"

#include "engine/engine.h"

#include <QDesktopServices>
#include <QUrl>

namespace velto::plugins {

bool isLaunchableUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // A mail address sits in the path: "mailto:a@b" passes, "mailto:?subject=x" has an empty path
    // and does not.
    return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

void registerUrlLauncherPlugin(engine::PluginRegistrar* registrar)
{
    registrar->channel(kUrlLauncherChannel)
        .setMethodCallHandler([](const engine::MethodCall& call, engine::MethodChannel::Result result) {
            const bool launch = call.method == QLatin1String("launch");
            if (!launch && call.method != QLatin1String("canLaunch")) {
                result(engine::MethodResult::notImplemented());
                return;
            }
            if (!call.arguments.isString()) {
                result(engine::MethodResult::error(QStringLiteral("bad_args"), QStringLiteral("url must be a string")));
                return;
            }
            // Strict mode makes a malformed URL invalid instead of repairing it.
            const QUrl url(call.arguments.toString(), QUrl::StrictMode);
            if (!isLaunchableUrl(url)) {
                result(launch ? engine::MethodResult::error(QStringLiteral("unsupported_url"),
                                                            QStringLiteral("not a web or mail address"))
                              : engine::MethodResult::success(false));
                return;
            }
            // "canLaunch" reports that the address is of an allowed kind, without asking the
            // desktop for a handler; "launch" passes on what openUrl returned.
            result(engine::MethodResult::success(launch ? QDesktopServices::openUrl(url) : true));
        });
}

} // namespace velto::plugins
