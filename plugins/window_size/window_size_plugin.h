#pragma once

#include <QString>

class QWidget;

namespace velto::engine {
class PluginRegistrar;
}

namespace velto::plugins {

inline const QString kWindowSizeChannel = QStringLiteral("velto/window_size");

// Native side of the window-size plugin: "setWindowTitle" with a string sets
// the title of `window`.
void registerWindowSizePlugin(engine::PluginRegistrar* registrar, QWidget* window);

// The same for the top-level window that holds the engine's view, looked up
// at each call: the host registers plugins before it places the view.
void registerWindowSizePlugin(engine::PluginRegistrar* registrar);

} // namespace velto::plugins
