#include "plugins/window_size/window_size_plugin.h"

#include "engine/engine.h"

#include <QPointer>
#include <QWidget>

namespace velto::plugins {

void registerWindowSizePlugin(engine::PluginRegistrar* registrar, QWidget* window)
{
    QPointer<QWidget> target(window);
    registrar->channel(kWindowSizeChannel)
        .setMethodCallHandler([target](const engine::MethodCall& call, engine::MethodChannel::Result result) {
            if (call.method == QLatin1String("setWindowTitle")) {
                if (!call.arguments.isString()) {
                    result(engine::MethodResult::error(QStringLiteral("bad_args"), QStringLiteral("title must be a string")));
                    return;
                }
                if (target)
                    target->setWindowTitle(call.arguments.toString());
                result(engine::MethodResult::success());
                return;
            }
            result(engine::MethodResult::notImplemented());
        });
}

} // namespace velto::plugins
