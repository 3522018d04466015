// The program on Linux: the host logic on the Qt platform layer, around the
// real engine and application module.
#include "engine/application.h"
#include "host/host_main.h"
#include "host/qt/qt_engine_library.h"
#include "host/qt/qt_platform.h"

int main(int argc, char** argv)
{
    velto::engine::Application app(argc, argv);
    // Only the window's own close ends the loop, as on Windows.
    app.setQuitOnLastWindowClosed(false);

    velto::host::QtPlatform platform;
    velto::host::QtEngineLibrary engine;
    return velto::host::runHost(platform, engine, velto::host::qtPluginLibraries());
}
