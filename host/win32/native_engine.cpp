/*
 * Implements the engine library on plain Win32: it loads the application module, opens a view
 * window that paints one flat colour, and calls the module's entry. Painting or an offscreen
 * request ends in frameDone, which counts the frame and posts a message that runs the waiting
 * callbacks. The view finds its engine through the window's user data, which the controller sets
 * on construction and clears before it destroys the window. Frames, font reloads, offered messages
 * and plugin registrations are recorded on the library object, which therefore has to outlive its
 * controllers and plugin list.
 */
#include "host/win32/native_engine.h"

#include "host/win32/win32_platform.h"

#include <windows.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>

namespace velto::host {
namespace {

constexpr wchar_t kViewClass[] = L"VeltoEngineView";
// Messages from WM_APP up are free for an application's own use, so these do not clash with the
// system's.
constexpr UINT kRunFrameCallbacks = WM_APP + 1;
constexpr UINT kDrawOffscreen = WM_APP + 2;

class NativeEngine;

class NativeEngine : public HostEngine {
public:
    NativeEngine(NativeEngineLibrary& library, HWND view)
        : m_library(library)
        , m_view(view)
    {
    }

    void reloadSystemFonts() override { ++m_library.fontReloads; }
    void setNextFrameCallback(std::function<void()> action) override { m_nextFrame.push_back(std::move(action)); }
    PluginRegistrar* registrar(const std::string& name) override
    {
        // One registrar per name, created on first request and returned again afterwards; it
        // carries the view's handle as a window id.
        auto& slot = m_registrars[name];
        if (!slot)
            slot = std::make_unique<NativePluginRegistrar>(name, reinterpret_cast<WindowId>(m_view));
        return slot.get();
    }

    // A frame was drawn: the callbacks run on a later turn, not inside it.
    void frameDone()
    {
        ++m_library.frames;
        if (!m_nextFrame.empty())
            PostMessageW(m_view, kRunFrameCallbacks, 0, 0);
    }
    void runFrameCallbacks()
    {
        // The list is taken away before anything runs. A callback that asks for another frame adds
        // to the fresh list, which waits for a later frame and does not disturb this loop.
        auto callbacks = std::move(m_nextFrame);
        m_nextFrame.clear();
        for (auto& callback : callbacks)
            callback();
    }

private:
    NativeEngineLibrary& m_library;
    HWND m_view;
    std::vector<std::function<void()>> m_nextFrame;
    std::map<std::string, std::unique_ptr<NativePluginRegistrar>> m_registrars;
};

LRESULT CALLBACK viewProc(HWND window, UINT id, WPARAM wparam, LPARAM lparam)
{
    // Null while CreateWindowExW is still sending its first messages and again once the controller
    // is being destroyed, hence the checks below.
    auto* engine = reinterpret_cast<NativeEngine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (id) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also marks the window as painted; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(window, &ps);
        HBRUSH brush = CreateSolidBrush(RGB(0x1C, 0x1C, 0x1E));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        if (engine)
            engine->frameDone();
        return 0;
    }
    case kDrawOffscreen:
        // Hidden windows get no paint; the frame is drawn all the same.
        if (engine)
            engine->frameDone();
        return 0;
    case kRunFrameCallbacks:
        if (engine)
            engine->runFrameCallbacks();
        return 0;
    default:
        return DefWindowProcW(window, id, wparam, lparam);
    }
}

bool registerViewClass()
{
    // Registration runs once, on the first call, and its result is kept. A second RegisterClassW
    // with the same name would fail.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = viewProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kViewClass;
        return RegisterClassW(&wc) != 0;
    }();
    return registered;
}

class NativeViewController : public ViewController {
public:
    NativeViewController(NativeEngineLibrary& library, HMODULE module, HWND view)
        : m_library(library)
        , m_module(module)
        , m_view(view)
        , m_engine(library, view)
    {
        // The window keeps the address of a member, so the controller must not move while the view
        // exists.
        SetWindowLongPtrW(m_view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_engine));
    }
    ~NativeViewController() override
    {
        // The order matters: messages sent during DestroyWindow must find no engine, and the
        // module is released last, after the view is gone.
        SetWindowLongPtrW(m_view, GWLP_USERDATA, 0);
        DestroyWindow(m_view);
        FreeLibrary(m_module);
    }

    HostEngine* engine() override { return &m_engine; }
    WindowId view() override { return reinterpret_cast<WindowId>(m_view); }
    std::optional<std::intptr_t> handleTopLevelWindowMessage(WindowId, Message& message) override
    {
        // The message is only noted; returning nothing leaves its handling to the host.
        m_library.offered.push_back(message.id);
        return std::nullopt;
    }
    void forceRedraw() override
    {
        InvalidateRect(m_view, nullptr, FALSE);
        // A visible view gets a WM_PAINT from the invalidation. A hidden one is sent a posted
        // message instead, so frameDone runs on a later turn in both cases.
        if (!IsWindowVisible(m_view))
            PostMessageW(m_view, kDrawOffscreen, 0, 0);
    }

private:
    NativeEngineLibrary& m_library;
    HMODULE m_module;
    HWND m_view;
    NativeEngine m_engine;
};

} // namespace

std::wstring executableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return {};
        // A result equal to the buffer size means that the path was cut off, so the buffer is
        // doubled, from 260 to 520 and so on. A shorter result is the length without the
        // terminator.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

EngineProject NativeEngineLibrary::projectFromDataFolder(const std::string& dataFolder)
{
    // Against the executable's folder, never the working folder, so that a
    // module planted where the program is started from cannot run.
    const std::string data = utf8FromWide(executableFolder().c_str()) + "\\" + dataFolder;
    return EngineProject{data + "\\assets", data + "\\icudtl.dat", data + "\\app.so", {}};
}

std::unique_ptr<ViewController> NativeEngineLibrary::createViewController(int width, int height,
                                                                         const EngineProject& project)
{
    const std::wstring modulePath = wideFromUtf8(project.appModulePath);
    const DWORD attributes = GetFileAttributesW(modulePath.c_str());
    if (modulePath.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        std::fprintf(stderr, "application module not found: %s\n", project.appModulePath.c_str());
        return nullptr;
    }
    // With this flag the module's own dependencies are searched for from its folder instead of the
    // executable's. Windows defines that for an absolute path only.
    HMODULE module = LoadLibraryExW(modulePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        std::fprintf(stderr, "cannot load %s\n", project.appModulePath.c_str());
        return nullptr;
    }
    using Entry = void (*)();
    auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "velto_app_main")));
    if (!entry || !registerViewClass()) {
        std::fprintf(stderr, "%s has no entry velto_app_main\n", project.appModulePath.c_str());
        FreeLibrary(module);
        return nullptr;
    }
    // Created without WS_VISIBLE and without a parent, so nothing appears until the view is placed
    // and shown.
    HWND view = CreateWindowExW(0, kViewClass, L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!view) {
        FreeLibrary(module);
        return nullptr;
    }
    // From here the controller owns the module and the view, and its destructor releases both. It
    // is built before the entry runs, so the view already has its engine by then.
    auto controller = std::make_unique<NativeViewController>(*this, module, view);
    entry();
    return controller;
}

unsigned NativeEngineLibrary::dpiForMonitor(MonitorId monitor)
{
    UINT x = 96;
    UINT y = 96;
    // The id is the HMONITOR itself, not an index as on Qt. A failed query or a zero gives 96.
    if (FAILED(GetDpiForMonitor(reinterpret_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &x, &y)) || x == 0)
        return 96;
    return x;
}

void NativeEngineLibrary::resyncOutputStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
}

PluginLibraries nativePluginLibraries(NativeEngineLibrary& engine)
{
    // The entries hold the engine by reference and note the registrar's name when called. The cast
    // expects a registrar made by NativeEngine.
    auto plugin = [&engine](std::string name) {
        return PluginLibrary{name, [&engine](PluginRegistrar& r) {
                                 engine.registered.push_back(static_cast<NativePluginRegistrar&>(r).name);
                             }};
    };
    return PluginLibraries{plugin("discovery"), plugin("share"), plugin("url_launcher"), plugin("window_size")};
}

} // namespace velto::host
