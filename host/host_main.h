#pragma once

#include "host/engine_library.h"

#include <string>
#include <string_view>
#include <vector>

namespace velto::host {

class Platform;

// The whole run of the host program: console, COM, arguments, the window
// with the engine, the message loop, tear-down. Returns the exit code: 0
// after the loop has ended, 1 when the window cannot be created.
int runHost(Platform& platform, EngineLibrary& engineLibrary, const PluginLibraries& plugins);

// Step one of the run: attach to the parent's console, or with none and a
// debugger present, make one; the standard streams are then led to it.
void prepareConsole(Platform& platform, EngineLibrary& engineLibrary);

// Gives the process a console of its own and leads the standard streams to it.
void createDebugConsole(Platform& platform, EngineLibrary& engineLibrary);

// Leads standard output and error to the console the process now has, except
// a stream that already leads somewhere (redirected to a file or pipe).
void connectStandardStreams(Platform& platform, EngineLibrary& engineLibrary);

// The command-line arguments without the program path, as UTF-8; an argument
// that is not valid UTF-16 becomes an empty string.
std::vector<std::string> commandLineArgumentsUtf8(Platform& platform);

std::string toUtf8(Platform& platform, const char16_t* text);

inline constexpr std::u16string_view kWindowTitle = u"VELTO Controller";
inline constexpr const char* kDataFolder = "data";

} // namespace velto::host
