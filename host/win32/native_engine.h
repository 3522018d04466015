#pragma once

#include "host/engine_library.h"

#include <string>
#include <vector>

namespace velto::host {

// The registrar the native engine hands out.
class NativePluginRegistrar : public PluginRegistrar {
public:
    NativePluginRegistrar(std::string name, WindowId view)
        : name(std::move(name))
        , view(view)
    {
    }
    std::string name;
    WindowId view;
};

// A small native stand-in for the user-interface engine, since the engine
// proper needs Qt for Windows: it loads the application module from the
// project and runs its entry, and its view is a plain child window that
// reports frames. Enough to run the host program on Windows and test it.
class NativeEngineLibrary : public EngineLibrary {
public:
    EngineProject projectFromDataFolder(const std::string& dataFolder) override;
    std::unique_ptr<ViewController> createViewController(int width, int height,
                                                         const EngineProject& project) override;
    unsigned dpiForMonitor(MonitorId monitor) override;
    void resyncOutputStreams() override;

    // What tests look at: the top-level messages offered to the engine, font
    // reloads, the plugins in the order they registered.
    std::vector<std::uint32_t> offered;
    int fontReloads = 0;
    int frames = 0;
    std::vector<std::string> registered;
};

// The folder of the running executable, without a trailing separator.
std::wstring executableFolder();

// The four plugin libraries of the Windows build. Their native sides need
// the engine's channels, which the stand-in does not carry, so each only
// takes its registrar.
PluginLibraries nativePluginLibraries(NativeEngineLibrary& engine);

} // namespace velto::host
