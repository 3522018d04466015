/*
 * Sets a window's title on request from the application. Both registrations share install and
 * differ only in the function that finds the window, which runs at each call rather than at
 * registration.
 */
#include "plugins/window_size/window_size_plugin.h"

#include "engine/engine.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velto::plugins {
namespace {

void install(engine::PluginRegistrar* registrar, std::function<QWidget*()> target)
{
    registrar->channel(kWindowSizeChannel)
        .setMethodCallHandler([target](const engine::MethodCall& call, engine::MethodChannel::Result result) {
            if (call.method == QLatin1String("setWindowTitle")) {
                if (!call.arguments.isString()) {
                    result(engine::MethodResult::error(QStringLiteral("bad_args"), QStringLiteral("title must be a string")));
                    return;
                }
                // With no window the title is dropped and the call still succeeds.
                if (QWidget* window = target())
                    window->setWindowTitle(call.arguments.toString());
                result(engine::MethodResult::success());
                return;
            }
            result(engine::MethodResult::notImplemented());
        });
}

} // namespace

void registerWindowSizePlugin(engine::PluginRegistrar* registrar, QWidget* window)
{
    // QPointer turns null when the widget is deleted, so a later call finds no window instead of a
    // dangling pointer.
    QPointer<QWidget> target(window);
    install(registrar, [target]() -> QWidget* { return target.data(); });
}

void registerWindowSizePlugin(engine::PluginRegistrar* registrar)
{
    engine::PluginRegistrar* r = registrar;
    install(registrar, [r]() -> QWidget* {
        engine::View* view = r->view();
        // Null until there is a view, which the handler accepts.
        return view ? view->window() : nullptr;
    });
}

} // namespace velto::plugins
