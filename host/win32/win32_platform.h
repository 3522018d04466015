/*
 * Declares the Platform implementation for Windows: console and stream setup, COM, text
 * conversion, and the window calls that Win32Window is built on. Windows are passed around as
 * WindowId values and tied to their C++ object by an owner link, which is how Win32Window's static
 * procedure finds the object a message is for.
 */
#pragma once

#include "host/platform.h"

namespace velto::host {

// The platform layer on the real Win32 calls.
class Win32Platform : public Platform {
public:
    Win32Platform();
    ~Win32Platform() override;

    bool attachParentConsole() override;
    bool isDebuggerPresent() override;
    bool allocateConsole() override;
    bool isStreamConnected(Stream stream) override;
    bool reopenOnConsole(Stream stream) override;
    void duplicateStandardOutput(Stream stream) override;
    void syncWithStdio() override;

    // COM is set up per thread, so both calls of the pair belong on the same thread. Neither
    // returns a result to check.
    void initializeCom() override;
    void uninitializeCom() override;

    std::optional<std::vector<std::u16string>> commandLineArguments() override;
    std::optional<std::string> wideToUtf8(std::u16string_view text) override;

    bool registerWindowClass(std::u16string_view className) override;
    void unregisterWindowClass(std::u16string_view className) override;
    MonitorId monitorFromPoint(Point point) override;
    // Win32Window passes position and size already scaled to the monitor's DPI, and itself as
    // creator; the creator comes back in the NcCreate message.
    WindowId createWindow(std::u16string_view className, std::u16string_view title, Point position, Size size,
                          Win32Window* creator) override;
    void destroyWindow(WindowId window) override;
    bool showWindow(WindowId window) override;
    bool isWindowVisible(WindowId window) override;
    void postMessage(WindowId window, std::uint32_t message) override;
    void postQuitMessage(int exitCode) override;
    std::intptr_t defaultProcedure(WindowId window, Message& message) override;
    int runMessageLoop() override;
    std::uint32_t registerMessage(std::u16string_view name) override;

    // Win32Window::windowProcedure sets the owner on NcCreate and looks it up for later messages;
    // a null owner sends a message to defaultProcedure.
    void setWindowOwner(WindowId window, Win32Window* owner) override;
    Win32Window* windowOwner(WindowId window) override;

    void enableNonClientDpiScaling(WindowId window) override;
    unsigned dpiForWindow(WindowId window) override;
    void resizeWindow(WindowId window, Size size) override;
    void setWindowRect(WindowId window, Rect rect) override;
    Rect clientRect(WindowId window) override;
    void moveWindow(WindowId window, Rect rect) override;
    void setParent(WindowId child, WindowId parent) override;
    void setFocus(WindowId window) override;

    // Win32Window::applyTheme reads zero as dark and any other number as light; an empty result
    // makes it leave the title bar alone.
    std::optional<std::uint32_t> readAppsUseLightTheme() override;
    void setDarkTitleBar(WindowId window, bool dark) override;
};

// The process's own module's wide path to UTF-8 and back.
std::string utf8FromWide(const wchar_t* text);
std::wstring wideFromUtf8(const std::string& text);

} // namespace velto::host
