/*
 * Takes the host program from start to exit code. runHost settles the console first, so later
 * output has somewhere to go, then starts COM, fills in the project and creates the window, and
 * stays in the message loop until it ends. The helpers keep no state of their own and reach the
 * system only through Platform and EngineLibrary.
 */
#include "host/host_main.h"

#include "host/engine_host_window.h"
#include "host/platform.h"

#include <memory>

namespace velto::host {

void connectStandardStreams(Platform& platform, EngineLibrary& engineLibrary)
{
    // A GUI program starts with no usable standard streams; one whose output
    // was redirected keeps that destination.
    if (!platform.isStreamConnected(Platform::Stream::Output) && !platform.reopenOnConsole(Platform::Stream::Output))
        platform.duplicateStandardOutput(Platform::Stream::Output);
    // Handled after Output, because the fallback copies standard output's descriptor, which by now
    // has its final destination.
    if (!platform.isStreamConnected(Platform::Stream::Error) && !platform.reopenOnConsole(Platform::Stream::Error))
        platform.duplicateStandardOutput(Platform::Stream::Error);
    // Both syncs follow the rerouting, so they see the streams' new destinations.
    platform.syncWithStdio();
    engineLibrary.resyncOutputStreams();
}

void createDebugConsole(Platform& platform, EngineLibrary& engineLibrary)
{
    if (!platform.allocateConsole())
        return;
    connectStandardStreams(platform, engineLibrary);
}

std::string toUtf8(Platform& platform, const char16_t* text)
{
    // A null pointer must be caught here, since a string view cannot be built from one.
    if (!text || !*text)
        return {};
    return platform.wideToUtf8(std::u16string_view(text)).value_or(std::string());
}

std::vector<std::string> commandLineArgumentsUtf8(Platform& platform)
{
    std::vector<std::string> result;
    const auto arguments = platform.commandLineArguments();
    if (!arguments)
        return result;
    // Three entries give two results; an argument that fails to convert keeps its place as an
    // empty string, so later ones don't shift.
    for (std::size_t i = 1; i < arguments->size(); ++i)
        result.push_back(toUtf8(platform, (*arguments)[i].c_str()));
    return result;
}

void prepareConsole(Platform& platform, EngineLibrary& engineLibrary)
{
    if (platform.attachParentConsole())
        connectStandardStreams(platform, engineLibrary);
    else if (platform.isDebuggerPresent())
        createDebugConsole(platform, engineLibrary);
}

int runHost(Platform& platform, EngineLibrary& engineLibrary, const PluginLibraries& plugins)
{
    prepareConsole(platform, engineLibrary);

    platform.initializeCom();

    EngineProject project = engineLibrary.projectFromDataFolder(kDataFolder);
    // Must be set before the window is made, as the window keeps its own copy of the project.
    project.entryArguments = commandLineArgumentsUtf8(platform);

    auto window = std::make_unique<EngineHostWindow>(platform, engineLibrary, plugins, project);
    if (!window->createWindow(kWindowTitle, Point{10, 10}, Size{1200, 800}))
        return 1;
    window->setQuitWhenClosed(true);

    platform.runMessageLoop();

    platform.uninitializeCom();
    window.reset();
    return 0;
}

} // namespace velto::host
