#pragma once

#include "host/host_types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto::host {

// Where the engine's files and the application module lie, and the
// arguments for the module's entry; all UTF-8.
struct EngineProject {
    std::string assetsPath;
    std::string icuDataPath;
    std::string appModulePath;
    std::vector<std::string> entryArguments;
};

// What a plugin library's registration entry is handed; each engine back end
// derives its own.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
};

class HostEngine {
public:
    virtual ~HostEngine() = default;
    virtual void reloadSystemFonts() = 0;
    // Runs `action` once, after the engine's next frame.
    virtual void setNextFrameCallback(std::function<void()> action) = 0;
    virtual PluginRegistrar* registrar(const std::string& registrarName) = 0;
};

// Owns the engine and its view.
class ViewController {
public:
    virtual ~ViewController() = default;
    virtual HostEngine* engine() = 0;
    virtual WindowId view() = 0;
    // Offers a top-level window message; a value when the engine handled it.
    virtual std::optional<std::intptr_t> handleTopLevelWindowMessage(WindowId window, Message& message) = 0;
    virtual void forceRedraw() = 0;
};

// The user-interface engine library as the host program uses it.
class EngineLibrary {
public:
    virtual ~EngineLibrary() = default;
    virtual EngineProject projectFromDataFolder(const std::string& dataFolder) = 0;
    // Creates and starts the engine, which runs the application module.
    virtual std::unique_ptr<ViewController> createViewController(int width, int height,
                                                                  const EngineProject& project) = 0;
    virtual unsigned dpiForMonitor(MonitorId monitor) = 0;
    virtual void resyncOutputStreams() = 0;
};

// One plugin library: the registrar name it is registered under and its
// registration entry.
struct PluginLibrary {
    std::string registrarName;
    std::function<void(PluginRegistrar& registrar)> registerWith;
};

struct PluginLibraries {
    PluginLibrary discovery;
    PluginLibrary sharing;
    PluginLibrary urlLauncher;
    PluginLibrary windowSize;
};

} // namespace velto::host
