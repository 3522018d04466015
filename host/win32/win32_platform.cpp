/*
 * Carries out the host's platform calls on the real Win32 API and turns incoming window messages
 * into the host's own Message form. The system calls windowProc, which translates the message and
 * hands it to Win32Window::windowProcedure together with the platform held in g_platform;
 * defaultProcedure is the way back to the system's own handling. The platform object must exist
 * before its windows are created and outlive them, since without it messages go straight to
 * DefWindowProcW. Text comes in as UTF-16 and goes out as UTF-8, and invalid text is refused as a
 * whole.
 */
#include "host/win32/win32_platform.h"

#include "host/win32_window.h"

#include <windows.h>
#include <dwmapi.h>
#include <shellapi.h>
#include <objbase.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>

namespace velto::host {
namespace {

// Older SDK headers lack these.
constexpr DWORD kUseImmersiveDarkMode = 20;
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320
#endif

// A window procedure gets no pointer to the platform, so it is kept here. One platform is current
// at a time: the one constructed last.
Win32Platform* g_platform = nullptr;

HWND hwnd(WindowId window) { return reinterpret_cast<HWND>(window); }
WindowId idOf(HWND window) { return reinterpret_cast<WindowId>(window); }

// wchar_t has 16 bits on Windows, so the units carry over one by one. The copy also supplies the
// terminating null that a view need not have and the system calls require.
std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::FILE* fileOf(Platform::Stream stream) { return stream == Platform::Stream::Output ? stdout : stderr; }

LRESULT CALLBACK windowProc(HWND window, UINT id, WPARAM wparam, LPARAM lparam)
{
    if (!g_platform)
        return DefWindowProcW(window, id, wparam, lparam);

    Message message;
    message.id = id;
    message.wparam = wparam;
    message.lparam = lparam;
    Size minimum;
    // Set only for WM_GETMINMAXINFO, and so also the sign that the minimum has to be written back.
    MINMAXINFO* info = nullptr;
    switch (id) {
    case WM_NCCREATE:
        message.kind = MessageKind::NcCreate;
        // This is the last argument of CreateWindowExW in createWindow. It passes through a void
        // pointer, so it must be a Win32Window there as well.
        message.creator = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        break;
    case WM_NCDESTROY: message.kind = MessageKind::NcDestroy; break;
    case WM_DESTROY: message.kind = MessageKind::Destroy; break;
    case WM_CLOSE: message.kind = MessageKind::Close; break;
    case WM_DPICHANGED: {
        message.kind = MessageKind::DpiChanged;
        const RECT* r = reinterpret_cast<const RECT*>(lparam);
        message.suggested = Rect{r->left, r->top, r->right, r->bottom};
        break;
    }
    case WM_SIZE: message.kind = MessageKind::Size; break;
    case WM_ACTIVATE: message.kind = MessageKind::Activate; break;
    case WM_DWMCOLORIZATIONCOLORCHANGED: message.kind = MessageKind::ColorizationChanged; break;
    case WM_GETMINMAXINFO:
        message.kind = MessageKind::GetMinMaxInfo;
        info = reinterpret_cast<MINMAXINFO*>(lparam);
        // Starts from the system's own limits, so a handler that changes nothing leaves them as
        // they were.
        minimum = Size{int(info->ptMinTrackSize.x), int(info->ptMinTrackSize.y)};
        message.minTrackSize = &minimum;
        break;
    case WM_FONTCHANGE: message.kind = MessageKind::FontChange; break;
    default: break;
    }
    // The message and the minimum live on this stack frame, so the handler may use the pointer to
    // them only during the call.
    const std::intptr_t result = Win32Window::windowProcedure(*g_platform, idOf(window), message);
    if (info) {
        info->ptMinTrackSize.x = minimum.width;
        info->ptMinTrackSize.y = minimum.height;
    }
    return result;
}

} // namespace

std::string utf8FromWide(const wchar_t* text)
{
    if (!text || !*text)
        return {};
    // With a length of -1 the terminating null is counted: "a" needs 2. A result of 0 means
    // invalid text, such as a lone surrogate.
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1)
        return {};
    std::string out(std::size_t(needed - 1), '\0');
    // Passes the length without the null, so exactly needed - 1 bytes are written: for a single
    // two-byte character needed is 3 and the string gets 2.
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, int(wcslen(text)), out.data(),
                                            needed - 1, nullptr, nullptr);
    if (written <= 0)
        return {};
    out.resize(std::size_t(written));
    return out;
}

std::wstring wideFromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    // The explicit length leaves out a terminator, so needed is the exact size of the result.
    // Invalid UTF-8 gives 0 and thus an empty string.
    const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (needed <= 0)
        return {};
    std::wstring out(std::size_t(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), out.data(), needed);
    return out;
}

Win32Platform::Win32Platform() { g_platform = this; }

Win32Platform::~Win32Platform()
{
    // A platform constructed later may have taken over, and destroying the older one must not cut
    // it off.
    if (g_platform == this)
        g_platform = nullptr;
}

bool Win32Platform::attachParentConsole() { return AttachConsole(ATTACH_PARENT_PROCESS) != 0; }
bool Win32Platform::isDebuggerPresent() { return IsDebuggerPresent() != 0; }
bool Win32Platform::allocateConsole() { return AllocConsole() != 0; }

bool Win32Platform::isStreamConnected(Stream stream)
{
    // A GUI program's streams have no handle behind them unless its parent
    // redirected them.
    const int fd = _fileno(fileOf(stream));
    // A stream with no file behind it has a negative descriptor, which must not be passed on to
    // _get_osfhandle.
    if (fd < 0)
        return false;
    const intptr_t handle = _get_osfhandle(fd);
    // -1 is an invalid handle; -2 marks a descriptor that has no stream of the system behind it.
    if (handle == -1 || handle == -2)
        return false;
    return GetFileType(reinterpret_cast<HANDLE>(handle)) != FILE_TYPE_UNKNOWN;
}

bool Win32Platform::reopenOnConsole(Stream stream)
{
    std::FILE* reopened = nullptr;
    // Redirects the existing stdout or stderr object, so later printing through it goes to the
    // console. The process must have a console by then.
    return freopen_s(&reopened, "CONOUT$", "w", fileOf(stream)) == 0 && reopened;
}

void Win32Platform::duplicateStandardOutput(Stream stream)
{
    // Makes descriptor 1 or 2 refer to the file that stdout has now.
    _dup2(_fileno(stdout), stream == Stream::Output ? 1 : 2);
}

void Win32Platform::syncWithStdio() { std::ios::sync_with_stdio(true); }

void Win32Platform::initializeCom() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
void Win32Platform::uninitializeCom() { CoUninitialize(); }

std::optional<std::vector<std::u16string>> Win32Platform::commandLineArguments()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return std::nullopt;
    std::vector<std::u16string> result;
    // Copies each entry, the program's own name included, because the array is released below.
    for (int i = 0; i < count; ++i)
        result.emplace_back(reinterpret_cast<const char16_t*>(arguments[i]));
    // Array and strings are one block from CommandLineToArgvW, which is released with LocalFree.
    LocalFree(arguments);
    return result;
}

std::optional<std::string> Win32Platform::wideToUtf8(std::u16string_view text)
{
    const std::wstring w = wide(text);
    std::string out = utf8FromWide(w.c_str());
    // An empty result has two meanings: empty input is valid and stays an empty string, while
    // non-empty input with no output was refused and becomes nullopt.
    if (out.empty() && !w.empty())
        return std::nullopt;
    return out;
}

bool Win32Platform::registerWindowClass(std::u16string_view className)
{
    const std::wstring name = wide(className);
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(101));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name.c_str();
    // A class left from an earlier registration in this process counts as success, so a second
    // window can use it.
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void Win32Platform::unregisterWindowClass(std::u16string_view className)
{
    UnregisterClassW(wide(className).c_str(), nullptr);
}

MonitorId Win32Platform::monitorFromPoint(Point point)
{
    // A point outside the screens still yields the nearest monitor.
    return reinterpret_cast<MonitorId>(MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST));
}

WindowId Win32Platform::createWindow(std::u16string_view className, std::u16string_view title, Point position,
                                     Size size, Win32Window* creator)
{
    // The size is that of the outer frame in pixels. The creator already arrives in windowProc
    // with WM_NCCREATE, before this call returns; a failure gives a null handle and so an id of 0.
    return idOf(CreateWindowExW(0, wide(className).c_str(), wide(title).c_str(), WS_OVERLAPPEDWINDOW, position.x,
                                position.y, size.width, size.height, nullptr, nullptr, GetModuleHandleW(nullptr),
                                creator));
}

void Win32Platform::destroyWindow(WindowId window) { DestroyWindow(hwnd(window)); }

// ShowWindow tells whether the window was visible before, so false on a first showing is not a
// failure.
bool Win32Platform::showWindow(WindowId window) { return ShowWindow(hwnd(window), SW_SHOWNORMAL) != 0; }

bool Win32Platform::isWindowVisible(WindowId window) { return IsWindowVisible(hwnd(window)) != 0; }

void Win32Platform::postMessage(WindowId window, std::uint32_t message) { PostMessageW(hwnd(window), message, 0, 0); }

void Win32Platform::postQuitMessage(int exitCode) { PostQuitMessage(exitCode); }

std::intptr_t Win32Platform::defaultProcedure(WindowId window, Message& message)
{
    return DefWindowProcW(hwnd(window), message.id, message.wparam, message.lparam);
}

int Win32Platform::runMessageLoop()
{
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 for an error, and the comparison ends the loop on
    // both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // WM_QUIT carries the code given to PostQuitMessage, which becomes the loop's result.
    return int(message.wParam);
}

std::uint32_t Win32Platform::registerMessage(std::u16string_view name)
{
    return RegisterWindowMessageW(wide(name).c_str());
}

void Win32Platform::setWindowOwner(WindowId window, Win32Window* owner)
{
    SetWindowLongPtrW(hwnd(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
}

Win32Window* Win32Platform::windowOwner(WindowId window)
{
    // The slot is zero until setWindowOwner fills it, so a message that arrives earlier finds a
    // null owner.
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd(window), GWLP_USERDATA));
}

void Win32Platform::enableNonClientDpiScaling(WindowId window)
{
    // Only Windows 10 1607 and later have it.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using Enable = BOOL(WINAPI*)(HWND);
    if (auto enable = reinterpret_cast<Enable>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(hwnd(window));
    FreeLibrary(user32);
}

unsigned Win32Platform::dpiForWindow(WindowId window) { return GetDpiForWindow(hwnd(window)); }

void Win32Platform::resizeWindow(WindowId window, Size size)
{
    // The flags make the call ignore the zero position and leave order and activation alone. The
    // size includes the frame.
    SetWindowPos(hwnd(window), nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Platform::setWindowRect(WindowId window, Rect rect)
{
    SetWindowPos(hwnd(window), nullptr, rect.left, rect.top, rect.width(), rect.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect Win32Platform::clientRect(WindowId window)
{
    RECT r{};
    GetClientRect(hwnd(window), &r);
    return Rect{r.left, r.top, r.right, r.bottom};
}

void Win32Platform::moveWindow(WindowId window, Rect rect)
{
    // For a child window the rectangle is relative to the parent's client area, not to the screen.
    MoveWindow(hwnd(window), rect.left, rect.top, rect.width(), rect.height(), TRUE);
}

void Win32Platform::setParent(WindowId child, WindowId parent)
{
    // SetParent leaves the styles alone; a window that becomes a child must
    // carry the child style, or it keeps behaving as a pop-up.
    HWND c = hwnd(child);
    const LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
    // Exchanges only these two style bits and keeps the rest, before SetParent is called.
    SetWindowLongPtrW(c, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP)) | WS_CHILD);
    SetParent(c, hwnd(parent));
    ShowWindow(c, SW_SHOW);
}

void Win32Platform::setFocus(WindowId window) { SetFocus(hwnd(window)); }

std::optional<std::uint32_t> Win32Platform::readAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof value;
    // Accepts only a DWORD, so a value of another type is reported as absent, like a missing one.
    // Absent is kept apart from 0.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return std::uint32_t(value);
}

void Win32Platform::setDarkTitleBar(WindowId window, bool dark)
{
    const BOOL flag = dark ? TRUE : FALSE;
    // The attribute is read as a four-byte BOOL, so a C++ bool could not be passed directly.
    DwmSetWindowAttribute(hwnd(window), kUseImmersiveDarkMode, &flag, sizeof flag);
}

} // namespace velto::host
