#pragma once

#include "host/engine_library.h"

namespace velto::engine {
class PluginRegistrar;
}

namespace velto::host {

// The registrar the Qt engine hands out, as plugin libraries receive it.
class QtPluginRegistrar : public PluginRegistrar {
public:
    explicit QtPluginRegistrar(engine::PluginRegistrar* registrar)
        : m_registrar(registrar)
    {
    }
    engine::PluginRegistrar* native() const { return m_registrar; }

private:
    engine::PluginRegistrar* m_registrar;
};

// The engine library on Qt: the real engine and application module.
class QtEngineLibrary : public EngineLibrary {
public:
    EngineProject projectFromDataFolder(const std::string& dataFolder) override;
    std::unique_ptr<ViewController> createViewController(int width, int height,
                                                         const EngineProject& project) override;
    unsigned dpiForMonitor(MonitorId monitor) override;
    void resyncOutputStreams() override;
};

// The plugin libraries of the Linux build, in their registrar names.
PluginLibraries qtPluginLibraries();

} // namespace velto::host
