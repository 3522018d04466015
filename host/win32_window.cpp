/*
 * Runs a top-level window from creation to destruction on top of Platform. The window's address
 * travels through createWindow to the NcCreate message, where windowProcedure stores it as the
 * owner; later messages then reach handleMessage on that object. Sizes arrive in logical units and
 * are scaled once by the monitor's DPI for creation and again by the window's own DPI when a
 * message posted by showWindow is handled. A count of live objects and a registration flag, both
 * shared by the whole process, decide when the window class is registered and dropped.
 */
#include "host/win32_window.h"

#include "host/engine_library.h"
#include "host/platform.h"

#include <mutex>

namespace velto::host {
namespace {

// Counts Win32Window objects, not open windows: an object whose window is closed still keeps the
// class registered.
int g_liveWindowCount = 0;

// The class stays registered while any window object lives; the last one
// to go unregisters it.
struct ClassRegistration {
    bool registered = false;
};

ClassRegistration& classRegistration()
{
    static ClassRegistration registration;
    return registration;
}

} // namespace

// The product is formed in 64 bits before the division, so large values do not overflow on the
// way. For example 1280 at 144 dpi gives 1920, and 101 at 120 dpi gives 126 (126.25 truncated).
int scaleForDpi(std::int64_t value, unsigned dpi)
{
    return static_cast<int>(value * static_cast<std::int64_t>(dpi) / 96);
}

Win32Window::Win32Window(Platform& platform, EngineLibrary& engineLibrary)
    : m_platform(platform)
    , m_engineLibrary(engineLibrary)
{
    ++g_liveWindowCount;
}

Win32Window::~Win32Window()
{
    // The count drops before destroyWindow runs, because destroyWindow unregisters the class only
    // when it sees zero. In the other order the last object would leave the class registered.
    --g_liveWindowCount;
    destroyWindow();
}

int Win32Window::liveWindowCount() { return g_liveWindowCount; }

bool Win32Window::createWindow(std::u16string_view title, Point origin, Size size)
{
    // An object holds one window at a time, so calling this again replaces the previous window.
    destroyWindow();

    auto& registration = classRegistration();
    // A failed registration leaves the flag false, so the next createWindow tries again.
    if (!registration.registered)
        registration.registered = m_platform.registerWindowClass(kClassName);

    const MonitorId monitor = m_platform.monitorFromPoint(origin);
    const unsigned dpi = m_engineLibrary.dpiForMonitor(monitor);

    // m_windowHandle is set while this call runs, by the NcCreate branch of windowProcedure; the
    // returned id is only used to detect failure and to apply the theme.
    const WindowId window = m_platform.createWindow(
        kClassName, title, Point{scaleForDpi(origin.x, dpi), scaleForDpi(origin.y, dpi)},
        Size{scaleForDpi(size.width, dpi), scaleForDpi(size.height, dpi)}, this);
    if (!window)
        return false;

    // Kept in logical units, so that the later resize can scale them by the window's own DPI
    // rather than the monitor's value used above.
    m_initialWidth = static_cast<std::uint32_t>(size.width);
    m_initialHeight = static_cast<std::uint32_t>(size.height);
    applyTheme(window);
    return onCreated();
}

bool Win32Window::showWindow()
{
    // The size message is posted, not sent, so it is handled from the message loop after this
    // call. Each show posts it until the size has been applied.
    m_platform.showWindow(m_windowHandle);
    if (!m_initialSizeApplied && m_initialWidth != 0)
        m_platform.postMessage(m_windowHandle, initialSizeMessage());
    // The system call answers whether the window was visible before, which
    // is false on the first show; the caller wants to know whether it is now.
    return m_windowHandle && m_platform.isWindowVisible(m_windowHandle);
}

// May be called with no window, and is entered again through the Destroy message. That branch
// clears m_windowHandle first, so the inner call does not destroy the same window twice, but
// onDestroying runs for each call.
void Win32Window::destroyWindow()
{
    onDestroying();
    if (m_windowHandle) {
        const WindowId window = m_windowHandle;
        m_platform.destroyWindow(window);
        m_windowHandle = 0;
    }
    if (g_liveWindowCount == 0) {
        m_platform.unregisterWindowClass(kClassName);
        classRegistration().registered = false;
    }
}

// The parent is set before the move because a child's position is relative to its parent's client
// area. Later Size messages repeat the move, and Activate passes the focus on again.
void Win32Window::attachContent(WindowId child)
{
    m_childContent = child;
    m_platform.setParent(child, m_windowHandle);
    m_platform.moveWindow(child, clientRect());
    m_platform.setFocus(child);
}

Rect Win32Window::clientRect() const
{
    return m_windowHandle ? m_platform.clientRect(m_windowHandle) : Rect{};
}

std::intptr_t Win32Window::windowProcedure(Platform& platform, WindowId window, Message& message)
{
    // Messages that arrive before this one find no owner and get default handling. The owner must
    // be stored here, since messages sent during the rest of creation already need it.
    if (message.kind == MessageKind::NcCreate) {
        platform.setWindowOwner(window, message.creator);
        platform.enableNonClientDpiScaling(window);
        if (message.creator)
            message.creator->m_windowHandle = window;
        return platform.defaultProcedure(window, message);
    }
    if (Win32Window* owner = platform.windowOwner(window))
        return owner->handleMessage(window, message);
    return platform.defaultProcedure(window, message);
}

// The name is registered once per process, through the platform of whichever window asks first,
// and the id is shared by all windows.
std::uint32_t Win32Window::initialSizeMessage() const
{
    static std::once_flag once;
    static std::uint32_t id = 0;
    std::call_once(once, [this] { id = m_platform.registerMessage(kInitialSizeMessageName); });
    return id;
}

void Win32Window::applyTheme(WindowId window)
{
    // An unreadable value leaves the title bar as the system drew it.
    if (const auto light = m_platform.readAppsUseLightTheme())
        m_platform.setDarkTitleBar(window, *light == 0);
}

std::intptr_t Win32Window::handleMessage(WindowId window, Message& message)
{
    // The test against zero keeps a message without an id from matching if registration gave zero.
    if (message.kind == MessageKind::Other && message.id != 0 && message.id == initialSizeMessage()) {
        if (!m_initialSizeApplied && m_initialWidth != 0) {
            // Set before the resize, so a further queued copy of the message does nothing and a
            // size the user has chosen since is not overwritten.
            m_initialSizeApplied = true;
            const unsigned dpi = m_platform.dpiForWindow(window);
            m_platform.resizeWindow(window, Size{scaleForDpi(m_initialWidth, dpi), scaleForDpi(m_initialHeight, dpi)});
        }
        return 0;
    }
    switch (message.kind) {
    // Also reached when the system closes the window without destroyWindow being called first; the
    // handle is cleared so that it no longer names a dead window.
    case MessageKind::Destroy:
        m_windowHandle = 0;
        destroyWindow();
        if (m_quitWhenClosed)
            m_platform.postQuitMessage(0);
        return 0;
    case MessageKind::DpiChanged:
        m_platform.setWindowRect(window, message.suggested);
        return 0;
    case MessageKind::Size:
        if (m_childContent)
            m_platform.moveWindow(m_childContent, clientRect());
        return 0;
    case MessageKind::Activate:
        if (m_childContent)
            m_platform.setFocus(m_childContent);
        return 0;
    case MessageKind::ColorizationChanged:
        applyTheme(window);
        return 0;
    default:
        // Falls back to the message's own window because m_windowHandle is already zero for
        // messages that follow Destroy.
        return m_platform.defaultProcedure(m_windowHandle ? m_windowHandle : window, message);
    }
}

bool Win32Window::onCreated() { return true; }

void Win32Window::onDestroying() {}

} // namespace velto::host
