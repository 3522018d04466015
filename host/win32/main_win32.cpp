// The program on Windows: the host logic on the Win32 layer.
#include "host/host_main.h"
#include "host/win32/native_engine.h"
#include "host/win32/win32_platform.h"

#include <windows.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    velto::host::Win32Platform platform;
    velto::host::NativeEngineLibrary engine;
    return velto::host::runHost(platform, engine, velto::host::nativePluginLibraries(engine));
}
