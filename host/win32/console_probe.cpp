// A GUI program that does only the host's console step and then writes a
// line to each standard stream; the Win32 tests start it to see where
// debug output lands. With a file name as its argument it notes there what
// the console step did.
#include "host/host_main.h"
#include "host/win32/native_engine.h"
#include "host/win32/win32_platform.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using velto::host::Platform;

class NotingPlatform : public velto::host::Win32Platform {
public:
    std::string notes;

    bool attachParentConsole() override { return note("attach", Win32Platform::attachParentConsole()); }
    bool isStreamConnected(Stream s) override { return note(std::string("connected ") + name(s), Win32Platform::isStreamConnected(s)); }
    bool reopenOnConsole(Stream s) override { return note(std::string("reopen ") + name(s), Win32Platform::reopenOnConsole(s)); }

private:
    static const char* name(Stream s) { return s == Stream::Output ? "stdout" : "stderr"; }
    bool note(const std::string& what, bool result)
    {
        notes += what + "=" + (result ? "1" : "0") + "\n";
        return result;
    }
};

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    NotingPlatform platform;
    velto::host::NativeEngineLibrary engine;
    velto::host::prepareConsole(platform, engine);
    std::printf("velto probe output\n");
    std::fprintf(stderr, "velto probe error\n");
    std::fflush(stdout);
    std::fflush(stderr);

    const auto arguments = velto::host::commandLineArgumentsUtf8(platform);
    if (!arguments.empty()) {
        HANDLE file = CreateFileW(velto::host::wideFromUtf8(arguments[0]).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, platform.notes.data(), DWORD(platform.notes.size()), &written, nullptr);
        CloseHandle(file);
    }
    return 0;
}
