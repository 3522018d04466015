/*
 * Answers the "share" call by putting its text on the system clipboard. Each path gives exactly
 * one result: not implemented, an error, or success once the text is set.
 */
#include "plugins/share/share_plugin.h"

#include "engine/engine.h"

#include <QClipboard>
#include <QCborMap>
#include <QGuiApplication>

namespace velto::plugins {

void registerSharePlugin(engine::PluginRegistrar* registrar)
{
    registrar->channel(kShareChannel)
        .setMethodCallHandler([](const engine::MethodCall& call, engine::MethodChannel::Result result) {
            if (call.method != QLatin1String("share")) {
                result(engine::MethodResult::notImplemented());
                return;
            }
            // Arguments that are no map and a map without "text" both give a value that is not a
            // string, so the check below answers both with bad_args.
            const QCborValue text = call.arguments.isMap() ? call.arguments.toMap().value(QStringLiteral("text"))
                                                            : QCborValue();
            if (!text.isString()) {
                result(engine::MethodResult::error(QStringLiteral("bad_args"), QStringLiteral("text must be a string")));
                return;
            }
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (!clipboard) {
                result(engine::MethodResult::error(QStringLiteral("unavailable"), QStringLiteral("no clipboard")));
                return;
            }
            // Replaces whatever the clipboard held before.
            clipboard->setText(text.toString());
            result(engine::MethodResult::success());
        });
}

} // namespace velto::plugins
