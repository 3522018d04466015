// The recording fake of the host's platform layer and engine library: every
// call lands in one journal, windows are plain records, and posted messages
// wait in a queue until the test pumps them.
#pragma once

#include "host/engine_library.h"
#include "host/platform.h"
#include "host/utf16.h"
#include "host/win32_window.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velto::host::testing {

// Stands in for the operating system and the engine, so that host code runs in a test without real
// windows. The platform, engine library, view controller and engine share one Journal by
// reference, which keeps their calls in a single order and must outlive them. Window messages go
// straight into Win32Window::windowProcedure, while posted messages and redraw tasks wait for
// pump. The message loop pumps until both queues are empty, lets the scripted user act, and pumps
// again until a quit is posted or no user action is left.
inline std::string narrow(std::u16string_view s)
{
    return utf16ToUtf8(s).value_or("<invalid>");
}

inline const char* kindName(MessageKind kind)
{
    // With no default label, a compiler can warn when an enumerator has no case here.
    switch (kind) {
    case MessageKind::NcCreate: return "NcCreate";
    case MessageKind::NcDestroy: return "NcDestroy";
    case MessageKind::Destroy: return "Destroy";
    case MessageKind::Close: return "Close";
    case MessageKind::DpiChanged: return "DpiChanged";
    case MessageKind::Size: return "Size";
    case MessageKind::Activate: return "Activate";
    case MessageKind::ColorizationChanged: return "ColorizationChanged";
    case MessageKind::GetMinMaxInfo: return "GetMinMaxInfo";
    case MessageKind::FontChange: return "FontChange";
    case MessageKind::Other: return "Other";
    }
    return "?";
}

inline Message messageOf(MessageKind kind)
{
    Message m;
    m.kind = kind;
    return m;
}

struct Journal {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    // Position of the first line starting with `prefix`, or -1.
    int indexOf(const std::string& prefix) const
    {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test; an empty prefix matches the first line.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return int(i);
        return -1;
    }
    // Counts by prefix, so "Register" also counts "RegisterClass ..." lines; a longer prefix such
    // as "Register share" narrows it.
    int count(const std::string& prefix) const
    {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // The lines starting with any of `prefixes`, in order.
    std::vector<std::string> only(std::initializer_list<std::string> prefixes) const
    {
        std::vector<std::string> out;
        for (const auto& l : lines)
            for (const auto& p : prefixes)
                if (l.rfind(p, 0) == 0) {
                    out.push_back(l);
                    // Stops at the first matching prefix, so a line that fits two of them is still
                    // listed once.
                    break;
                }
        return out;
    }
};

class RecordingPlatform : public Platform {
public:
    struct Window {
        Rect rect;
        bool visible = false;
        bool topLevel = true;
        WindowId parent = 0;
        std::string title;
        // A plain pointer set by setWindowOwner; the record never deletes it.
        Win32Window* owner = nullptr;
    };

    explicit RecordingPlatform(Journal& journal)
        : m_journal(journal)
    {
    }

    // What the system answers.
    bool parentConsole = true;
    bool debugger = false;
    bool allocateSucceeds = true;
    bool outputConnected = false;
    bool errorConnected = false;
    bool reopenSucceeds = true;
    // Set to nullopt to have commandLineArguments report a failure.
    std::optional<std::vector<std::u16string>> arguments = std::vector<std::u16string>{u"C:\\VELTO\\VELTO_Controller.exe"};
    bool createFails = false;
    unsigned windowDpi = 96;
    std::optional<std::uint32_t> lightTheme;
    // Run by the message loop once it has nothing left to deliver: what the
    // user does. By default the user closes every top-level window.
    std::function<void(RecordingPlatform&)> user = [](RecordingPlatform& p) { p.closeAll(); };

    // Ordered by id, and ids only grow, so iteration runs from the oldest window to the newest.
    std::map<WindowId, Window> windows;
    std::deque<std::pair<WindowId, std::uint32_t>> posted;
    std::deque<std::function<void()>> tasks;
    // Kinds that reached defaultProcedure, in order; a message the window procedure kept to itself
    // is absent.
    std::vector<MessageKind> defaulted;
    // Nothing resets this, so a later runMessageLoop on the same object ends after its first pump.
    bool quitPosted = false;
    int quitCode = -1;
    static constexpr std::uint32_t kRegisteredMessage = 0xC0DE;

    // The comma operator writes the journal line first and then yields the configured answer; the
    // calls below use the same form.
    bool attachParentConsole() override { return log("AttachConsole"), parentConsole; }
    bool isDebuggerPresent() override { return log("IsDebuggerPresent"), debugger; }
    bool allocateConsole() override { return log("AllocConsole"), allocateSucceeds; }
    bool isStreamConnected(Stream s) override { return s == Stream::Output ? outputConnected : errorConnected; }
    bool reopenOnConsole(Stream s) override
    {
        log(std::string("Reopen ") + name(s));
        return reopenSucceeds;
    }
    void duplicateStandardOutput(Stream s) override { log(std::string("Dup2 ") + name(s)); }
    void syncWithStdio() override { log("SyncWithStdio"); }
    void initializeCom() override { log("CoInitializeEx"); }
    void uninitializeCom() override { log("CoUninitialize"); }
    std::optional<std::vector<std::u16string>> commandLineArguments() override
    {
        log("CommandLineToArgvW");
        return arguments;
    }
    std::optional<std::string> wideToUtf8(std::u16string_view text) override { return utf16ToUtf8(text); }

    bool registerWindowClass(std::u16string_view c) override { return log("RegisterClass " + narrow(c)), true; }
    void unregisterWindowClass(std::u16string_view c) override { log("UnregisterClass " + narrow(c)); }
    MonitorId monitorFromPoint(Point p) override
    {
        log("MonitorFromPoint " + std::to_string(p.x) + "," + std::to_string(p.y));
        return 1;
    }
    WindowId createWindow(std::u16string_view, std::u16string_view title, Point pos, Size size,
                          Win32Window* creator) override
    {
        log("CreateWindow " + narrow(title) + " " + std::to_string(pos.x) + "," + std::to_string(pos.y) + " "
            + std::to_string(size.width) + "x" + std::to_string(size.height));
        // The attempt is already in the journal; no record is made, no message is sent, and 0
        // stands for no window.
        if (createFails)
            return 0;
        const WindowId id = m_nextId++;
        // The record must exist before NcCreate goes out: an owner set while that message is
        // handled is written into it, and storing the record afterwards would wipe that owner.
        // Position 10,10 with size 1280x720 gives right 1290 and bottom 730.
        windows[id] = Window{Rect{pos.x, pos.y, pos.x + size.width, pos.y + size.height}, false, true, 0,
                             narrow(title), nullptr};
        Message create;
        create.kind = MessageKind::NcCreate;
        create.creator = creator;
        send(id, create);
        return id;
    }
    void destroyWindow(WindowId id) override
    {
        // An unknown id, or a second call made while the window is handling Destroy or NcDestroy,
        // returns without a journal line. This keeps a handler that destroys its own window from
        // recursing.
        if (!windows.count(id) || m_destroying.count(id))
            return;
        log("DestroyWindow");
        m_destroying.insert(id);
        send(id, messageOf(MessageKind::Destroy));
        send(id, messageOf(MessageKind::NcDestroy));
        // Erased only after both messages, so windowOwner still finds the owner while they are
        // handled.
        windows.erase(id);
        m_destroying.erase(id);
    }
    bool showWindow(WindowId id) override
    {
        log("ShowWindow");
        auto it = windows.find(id);
        if (it == windows.end())
            return false;
        // The result is the earlier visibility, not success: the first call on a hidden window
        // returns false, the next one true.
        const bool was = it->second.visible;
        it->second.visible = true;
        return was;
    }
    bool isWindowVisible(WindowId id) override { return windows.count(id) && windows[id].visible; }
    void postMessage(WindowId id, std::uint32_t message) override
    {
        log("PostMessage " + std::to_string(message));
        posted.emplace_back(id, message);
    }
    void postQuitMessage(int code) override
    {
        log("PostQuitMessage " + std::to_string(code));
        quitPosted = true;
        quitCode = code;
    }
    std::intptr_t defaultProcedure(WindowId id, Message& message) override
    {
        defaulted.push_back(message.kind);
        // Close destroys the window only when it gets this far, as on Windows; a window procedure
        // that does not pass it on keeps the window alive.
        if (message.kind == MessageKind::Close)
            destroyWindow(id);
        return 0;
    }
    int runMessageLoop() override
    {
        log("MessageLoop");
        for (;;) {
            pump();
            // Checked once pump has drained both queues, so messages queued behind the quit are
            // still delivered.
            if (quitPosted)
                break;
            // With no quit and no user action left, nothing more could happen, so the loop ends
            // rather than spinning and returns quitCode, -1 if no quit was ever posted.
            if (!user)
                break;
            auto action = std::move(user);
            // Cleared before the call so the action runs once; the action may install a new one
            // for the next idle turn. A moved-from std::function is not guaranteed to be empty,
            // hence the explicit reset.
            user = nullptr;
            action(*this);
        }
        log("MessageLoopEnded");
        return quitCode;
    }
    // The name is ignored, so a test can post kRegisteredMessage without knowing it.
    std::uint32_t registerMessage(std::u16string_view) override { return kRegisteredMessage; }

    void setWindowOwner(WindowId id, Win32Window* owner) override { windows[id].owner = owner; }
    Win32Window* windowOwner(WindowId id) override
    {
        const auto it = windows.find(id);
        return it == windows.end() ? nullptr : it->second.owner;
    }
    void enableNonClientDpiScaling(WindowId) override { log("EnableNonClientDpiScaling"); }
    unsigned dpiForWindow(WindowId) override { return windowDpi; }
    void resizeWindow(WindowId id, Size size) override
    {
        log("ResizeWindow " + std::to_string(size.width) + "x" + std::to_string(size.height));
        // The top left corner stays put and only right and bottom move. Size is then sent before
        // the call returns, so the window reacts within it.
        Rect& r = windows[id].rect;
        r.right = r.left + size.width;
        r.bottom = r.top + size.height;
        send(id, messageOf(MessageKind::Size));
    }
    void setWindowRect(WindowId id, Rect rect) override
    {
        log("SetWindowRect");
        windows[id].rect = rect;
        send(id, messageOf(MessageKind::Size));
    }
    Rect clientRect(WindowId id) override
    {
        // Windows here have no frame, so the client area is the whole rectangle moved to 0,0.
        const Rect& r = windows[id].rect;
        return Rect{0, 0, r.width(), r.height()};
    }
    // Unlike setWindowRect, this writes no journal line and sends no Size.
    void moveWindow(WindowId id, Rect rect) override { windows[id].rect = rect; }
    void setParent(WindowId child, WindowId parent) override
    {
        log("SetParent");
        windows[child].parent = parent;
    }
    void setFocus(WindowId id) override { log("SetFocus " + std::to_string(id)); }
    std::optional<std::uint32_t> readAppsUseLightTheme() override { return lightTheme; }
    void setDarkTitleBar(WindowId, bool dark) override { log(std::string("DarkTitleBar ") + (dark ? "on" : "off")); }

    // Test helpers.
    WindowId addChildWindow(Size size)
    {
        // Children draw ids from the same counter as top-level windows. They get no NcCreate and
        // no journal line, and topLevel being false keeps them out of closeAll and topLevel().
        const WindowId id = m_nextId++;
        windows[id] = Window{Rect{0, 0, size.width, size.height}, true, false, 0, {}, nullptr};
        return id;
    }
    void removeWindow(WindowId id) { windows.erase(id); }
    // The message is passed by value, so changes made by the handler do not reach the caller.
    std::intptr_t send(WindowId id, Message message) { return Win32Window::windowProcedure(*this, id, message); }
    void pump()
    {
        // Posted messages go first, and after each task the queue is looked at again, so a message
        // posted by one task is delivered before the next task. Work added along the way is
        // handled in the same call.
        while (!posted.empty() || !tasks.empty()) {
            if (!posted.empty()) {
                // Copies the entry, since pop_front destroys the original.
                auto [id, number] = posted.front();
                posted.pop_front();
                // A message for a window destroyed in the meantime is dropped.
                if (windows.count(id)) {
                    Message m;
                    m.id = number;
                    send(id, m);
                }
            } else {
                // Moved out and popped before it runs, because the task may push further tasks
                // onto the deque.
                auto task = std::move(tasks.front());
                tasks.pop_front();
                task();
            }
        }
    }
    void closeAll()
    {
        // Ids are collected first: handling Close may erase windows, which would invalidate an
        // iterator into the map.
        std::vector<WindowId> ids;
        for (const auto& [id, w] : windows)
            if (w.topLevel)
                ids.push_back(id);
        for (WindowId id : ids)
            send(id, messageOf(MessageKind::Close));
    }
    // Returns the oldest top-level window, or 0 when there is none.
    WindowId topLevel() const
    {
        for (const auto& [id, w] : windows)
            if (w.topLevel)
                return id;
        return 0;
    }

private:
    static const char* name(Stream s) { return s == Stream::Output ? "stdout" : "stderr"; }
    void log(std::string line) { m_journal.add(std::move(line)); }

    Journal& m_journal;
    WindowId m_nextId = 100;
    // Windows whose Destroy and NcDestroy are being delivered right now.
    std::set<WindowId> m_destroying;
};

class FakeRegistrar : public PluginRegistrar {
public:
    explicit FakeRegistrar(std::string n)
        : name(std::move(n))
    {
    }
    std::string name;
};

class FakeEngineLibrary;

class FakeEngine : public HostEngine {
public:
    explicit FakeEngine(Journal& journal)
        : m_journal(journal)
    {
    }
    void reloadSystemFonts() override { m_journal.add("ReloadSystemFonts"); }
    void setNextFrameCallback(std::function<void()> action) override
    {
        m_journal.add("SetNextFrameCallback");
        nextFrame.push_back(std::move(action));
    }
    PluginRegistrar* registrar(const std::string& name) override
    {
        m_journal.add("Registrar " + name);
        // The first request for a name creates its registrar and later ones return the same
        // pointer, which the engine owns and which dies with it.
        auto& slot = m_registrars[name];
        if (!slot)
            slot = std::make_unique<FakeRegistrar>(name);
        return slot.get();
    }
    void frame()
    {
        m_journal.add("Frame");
        // The list is taken out before running, so a callback that sets another callback queues it
        // for the next frame and does not disturb this loop.
        auto callbacks = std::move(nextFrame);
        nextFrame.clear();
        for (auto& cb : callbacks)
            cb();
    }
    std::vector<std::function<void()>> nextFrame;

private:
    Journal& m_journal;
    std::map<std::string, std::unique_ptr<FakeRegistrar>> m_registrars;
};

class FakeEngineLibrary : public EngineLibrary {
public:
    FakeEngineLibrary(Journal& journal, RecordingPlatform& platform)
        : m_journal(journal)
        , m_platform(platform)
    {
    }

    unsigned monitorDpi = 96;
    bool controllerFails = false;
    // Read on each engine() call, so it can be switched later; withoutView is read only when a
    // controller is constructed.
    bool withoutEngine = false;
    bool withoutView = false;
    // Messages the engine says it handled, and with which result.
    std::map<MessageKind, std::intptr_t> handles;
    // Holds each kind shown to the engine, whether or not it is in handles.
    std::vector<MessageKind> offered;
    // Null while no controller exists; the controller sets it on construction and clears it on
    // destruction.
    FakeEngine* liveEngine = nullptr;
    EngineProject lastProject;

    EngineProject projectFromDataFolder(const std::string& folder) override
    {
        m_journal.add("ProjectFromDataFolder " + folder);
        const std::string data = "C:/Program Files/VELTO/" + folder;
        return EngineProject{data + "/flutter_assets", data + "/icudtl.dat", data + "/app.so", {}};
    }
    std::unique_ptr<ViewController> createViewController(int w, int h, const EngineProject& project) override;
    unsigned dpiForMonitor(MonitorId) override { return monitorDpi; }
    void resyncOutputStreams() override { m_journal.add("ResyncOutputStreams"); }

private:
    friend class FakeViewController;
    Journal& m_journal;
    RecordingPlatform& m_platform;
};

class FakeViewController : public ViewController {
public:
    FakeViewController(FakeEngineLibrary& library, Journal& journal, RecordingPlatform& platform, Size size)
        : m_library(library)
        , m_journal(journal)
        , m_platform(platform)
        , m_engine(journal)
    {
        if (!library.withoutView)
            m_view = platform.addChildWindow(size);
        library.liveEngine = &m_engine;
    }
    ~FakeViewController() override
    {
        // The view is taken off the platform directly, so its end shows neither a DestroyWindow
        // line nor messages. Clearing liveEngine turns redraws still queued into no-ops.
        m_journal.add("DestroyViewController");
        m_library.liveEngine = nullptr;
        if (m_view)
            m_platform.removeWindow(m_view);
    }
    HostEngine* engine() override { return m_library.withoutEngine ? nullptr : &m_engine; }
    WindowId view() override { return m_view; }
    std::optional<std::intptr_t> handleTopLevelWindowMessage(WindowId, Message& message) override
    {
        m_library.offered.push_back(message.kind);
        const auto it = m_library.handles.find(message.kind);
        // Presence in the map decides, not the value: a stored result of 0 still counts as
        // handled.
        if (it == m_library.handles.end())
            return std::nullopt;
        return it->second;
    }
    void forceRedraw() override
    {
        m_journal.add("ForceRedraw");
        // The frame is drawn on a later turn, as a real engine's would be.
        FakeEngine* engine = &m_engine;
        // The task captures the library rather than this, because the controller may be gone by
        // the time it runs.
        FakeEngineLibrary* library = &m_library;
        m_platform.tasks.push_back([engine, library] {
            // The captured engine pointer may dangle by now, so it is compared with the live one
            // before it is used.
            if (library->liveEngine == engine)
                engine->frame();
        });
    }

private:
    FakeEngineLibrary& m_library;
    Journal& m_journal;
    RecordingPlatform& m_platform;
    FakeEngine m_engine;
    WindowId m_view = 0;
};

inline std::unique_ptr<ViewController> FakeEngineLibrary::createViewController(int w, int h,
                                                                               const EngineProject& project)
{
    // Arguments are joined with a bar: a and b give "args=a|b", an empty list gives "args=".
    std::string args;
    for (const auto& a : project.entryArguments)
        args += (args.empty() ? "" : "|") + a;
    m_journal.add("CreateViewController " + std::to_string(w) + "x" + std::to_string(h) + " args=" + args);
    // Stored before the failure check, so a test can inspect the project even when creation fails.
    lastProject = project;
    if (controllerFails)
        return nullptr;
    return std::make_unique<FakeViewController>(*this, m_journal, m_platform, Size{w, h});
}

// The four plugin libraries, each recording its registration and the name
// of the registrar it was handed.
inline PluginLibraries recordingPlugins(Journal& journal)
{
    // The name is copied into each callback, but the journal is held by reference and must outlive
    // the returned libraries.
    auto plugin = [&journal](std::string name) {
        return PluginLibrary{name, [&journal, name](PluginRegistrar& r) {
                                 // The cast is unchecked, so these plugins may only be handed a
                                 // FakeRegistrar, such as the ones FakeEngine gives out.
                                 journal.add("Register " + name + " with " + static_cast<FakeRegistrar&>(r).name);
                             }};
    };
    return PluginLibraries{plugin("discovery"), plugin("share"), plugin("url_launcher"), plugin("window_size")};
}

} // namespace velto::host::testing
