#pragma once

#include "host/engine_library.h"
#include "host/win32_window.h"

#include <memory>

namespace velto::host {

// The top-level window that carries the engine: once created, it starts the
// engine's view for the client area, registers the plugins, makes the view
// its content and shows itself after the engine's first frame. It keeps the
// window from shrinking below 1200 × 800 logical pixels, lets the engine see
// the window's messages first, and passes font changes on to the engine.
class EngineHostWindow : public Win32Window {
public:
    EngineHostWindow(Platform& platform, EngineLibrary& engineLibrary, PluginLibraries plugins,
                     EngineProject project);
    ~EngineHostWindow() override;

    const EngineProject& project() const { return m_project; }
    ViewController* viewController() const { return m_viewController.get(); }

    static constexpr Size kMinimumSize{1200, 800};

protected:
    std::intptr_t handleMessage(WindowId window, Message& message) override;
    bool onCreated() override;
    void onDestroying() override;

private:
    void registerPlugins(HostEngine& engine);

    PluginLibraries m_plugins;
    EngineProject m_project;
    std::unique_ptr<ViewController> m_viewController;
};

} // namespace velto::host
