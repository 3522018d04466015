#pragma once

#include "host/host_types.h"

#include <cstdint>
#include <string_view>

namespace velto::host {

class EngineLibrary;
class Platform;

// The host program's top-level window: registers the window class, creates
// the window scaled to its monitor's DPI, follows the system theme in the
// title bar, keeps its one child filling the client area, and applies the
// initial logical size once more at the window's own DPI after it is first
// shown.
class Win32Window {
public:
    Win32Window(Platform& platform, EngineLibrary& engineLibrary);
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Origin and size in logical units (pixels at 96 dpi). The window is
    // left hidden.
    bool createWindow(std::u16string_view title, Point origin, Size size);
    // Whether the window is visible afterwards.
    bool showWindow();
    void destroyWindow();
    void attachContent(WindowId child);
    Rect clientRect() const;

    void setQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }
    WindowId windowHandle() const { return m_windowHandle; }
    WindowId childContent() const { return m_childContent; }

    // The window class's procedure; back ends route every message of the
    // class through it.
    static std::intptr_t windowProcedure(Platform& platform, WindowId window, Message& message);
    std::uint32_t initialSizeMessage() const;
    void applyTheme(WindowId window);

    static int liveWindowCount();
    static constexpr std::u16string_view kClassName = u"VeltoControllerWindow";
    static constexpr std::u16string_view kInitialSizeMessageName = u"VeltoApplyInitialWindowSize";

protected:
    virtual std::intptr_t handleMessage(WindowId window, Message& message);
    virtual bool onCreated();
    virtual void onDestroying();

    Platform& platform() const { return m_platform; }
    EngineLibrary& engineLibrary() const { return m_engineLibrary; }

private:
    Platform& m_platform;
    EngineLibrary& m_engineLibrary;
    bool m_quitWhenClosed = false;
    std::uint32_t m_initialWidth = 0;
    std::uint32_t m_initialHeight = 0;
    bool m_initialSizeApplied = false;
    WindowId m_windowHandle = 0;
    WindowId m_childContent = 0;
};

// `value` × dpi / 96, truncated toward zero, in whole-number arithmetic so
// that no rounding of the scale can lose a pixel.
int scaleForDpi(std::int64_t value, unsigned dpi);

} // namespace velto::host
