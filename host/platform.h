#pragma once

#include "host/host_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::host {

// The operating-system services the host program uses, in the shape the
// Win32 calls have. Back ends: Win32 (the real calls), Qt on Linux (so the
// same logic runs here), and a recording fake for tests.
class Platform {
public:
    virtual ~Platform() = default;

    // Console and standard streams.
    enum class Stream { Output, Error };
    virtual bool attachParentConsole() = 0;
    virtual bool isDebuggerPresent() = 0;
    virtual bool allocateConsole() = 0;
    // Whether the stream already leads somewhere (a console, file or pipe).
    virtual bool isStreamConnected(Stream stream) = 0;
    // Reopens the C stream on the console's output.
    virtual bool reopenOnConsole(Stream stream) = 0;
    // Makes the stream's descriptor a duplicate of standard output's.
    virtual void duplicateStandardOutput(Stream stream) = 0;
    virtual void syncWithStdio() = 0;

    // COM for this thread, as a single-threaded apartment.
    virtual void initializeCom() = 0;
    virtual void uninitializeCom() = 0;

    // The process's command line split into arguments (program path first);
    // nothing when it cannot be split.
    virtual std::optional<std::vector<std::u16string>> commandLineArguments() = 0;
    // UTF-16 to UTF-8; nothing when the text is not valid UTF-16.
    virtual std::optional<std::string> wideToUtf8(std::u16string_view text) = 0;

    // Window class, windows, messages.
    virtual bool registerWindowClass(std::u16string_view className) = 0;
    virtual void unregisterWindowClass(std::u16string_view className) = 0;
    virtual MonitorId monitorFromPoint(Point point) = 0;
    // Creates the hidden top-level window; while it is being created, its
    // messages (NcCreate first) go to Win32Window::windowProcedure.
    virtual WindowId createWindow(std::u16string_view className, std::u16string_view title, Point position,
                                  Size size, Win32Window* creator) = 0;
    virtual void destroyWindow(WindowId window) = 0;
    // Returns what the system call returns: whether it was visible before.
    virtual bool showWindow(WindowId window) = 0;
    virtual bool isWindowVisible(WindowId window) = 0;
    virtual void postMessage(WindowId window, std::uint32_t message) = 0;
    virtual void postQuitMessage(int exitCode) = 0;
    virtual std::intptr_t defaultProcedure(WindowId window, Message& message) = 0;
    virtual int runMessageLoop() = 0;
    virtual std::uint32_t registerMessage(std::u16string_view name) = 0;

    // The object a window belongs to (the window's user data).
    virtual void setWindowOwner(WindowId window, Win32Window* owner) = 0;
    virtual Win32Window* windowOwner(WindowId window) = 0;

    // DPI and geometry; sizes and rectangles in the window's pixels.
    virtual void enableNonClientDpiScaling(WindowId window) = 0;
    virtual unsigned dpiForWindow(WindowId window) = 0;
    virtual void resizeWindow(WindowId window, Size size) = 0;     // keeps position, z-order, activation
    virtual void setWindowRect(WindowId window, Rect rect) = 0;    // keeps z-order, activation
    virtual Rect clientRect(WindowId window) = 0;
    virtual void moveWindow(WindowId window, Rect rect) = 0;       // with repaint
    virtual void setParent(WindowId child, WindowId parent) = 0;
    virtual void setFocus(WindowId window) = 0;

    // Theme: the "AppsUseLightTheme" value, and the dark title bar.
    virtual std::optional<std::uint32_t> readAppsUseLightTheme() = 0;
    virtual void setDarkTitleBar(WindowId window, bool dark) = 0;
};

} // namespace velto::host
