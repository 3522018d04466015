// Tests of the Win32 layer on the real system calls, run under Wine:
//   test_win32_host.exe            all tests, expecting the system DPI from
//                                  VELTO_EXPECT_DPI (96 when unset)
//   test_win32_host.exe NAME...    only the tests whose names contain NAME
// Prints one line per test and "N passed, N failed"; exits non-zero on a
// failure.
#include "host/engine_host_window.h"
#include "host/host_main.h"
#include "host/win32/native_engine.h"
#include "host/win32/win32_platform.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace velto::host;

namespace {

// --- a small harness --------------------------------------------------------

struct Failure {};
// Grows over the whole run and is never reset: main compares its value before and after a test to
// tell whether that test failed.
int g_checksFailed = 0;
// The table row being checked, or empty outside a table. A failed check leaves it set because the
// throw skips the test's own clear, so main clears it again before each test.
std::string g_row;

// Prints and counts the failure, then throws, so the first failed check ends its test. The
// unwinding runs the destructors of the test's locals, which is how child processes and temporary
// folders get cleaned up after a failure.
void fail(const char* file, int line, const std::string& what)
{
    std::printf("    %s:%d: %s%s%s\n", file, line, what.c_str(), g_row.empty() ? "" : " [row: ",
                g_row.empty() ? "" : (g_row + "]").c_str());
    // Must come before the throw: main judges a test by this counter, and its catch block does
    // nothing.
    ++g_checksFailed;
    throw Failure{};
}

// The do/while wrapper makes the macro one statement, so it takes a semicolon and can stand in an
// if without braces.
#define CHECK(cond)                                                                                                  \
    do {                                                                                                             \
        if (!(cond))                                                                                                 \
            fail(__FILE__, __LINE__, "CHECK(" #cond ")");                                                            \
    } while (0)
// Evaluates each operand once, then needs both == and a show overload for its type. A braced list
// as an operand must stand in extra parentheses, since the preprocessor would split it at its
// commas.
#define CHECK_EQ(a, b)                                                                                               \
    do {                                                                                                             \
        const auto va = (a);                                                                                         \
        const auto vb = (b);                                                                                         \
        if (!(va == vb))                                                                                             \
            fail(__FILE__, __LINE__, std::string(#a " == " #b ": ") + show(va) + " vs " + show(vb));                \
    } while (0)

std::string show(int v) { return std::to_string(v); }
std::string show(unsigned v) { return std::to_string(v); }
// DWORD is unsigned long on Windows; without this overload, showing one would be ambiguous between
// int and unsigned.
std::string show(unsigned long v) { return std::to_string(v); }
std::string show(const std::string& v) { return "\"" + v + "\""; }
// The size is 1 while only the opening brace is there, so the comma starts with the second
// element: two entries a and b give {"a", "b"}, and an empty vector gives {}.
std::string show(const std::vector<std::string>& v)
{
    std::string out = "{";
    for (const auto& s : v)
        out += (out.size() > 1 ? ", " : "") + show(s);
    return out + "}";
}
// Shows origin and size instead of the four edges: {10, 10, 1210, 810} becomes (10, 10) 1200x800.
std::string show(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) + "x"
        + std::to_string(r.bottom - r.top);
}
// RECT is a plain C struct without a comparison, and CHECK_EQ needs one.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The name points at the string literal made by TEST, so it stays valid for the whole run.
struct Test {
    const char* name;
    void (*run)();
};
// The list is built on the first call, so Register objects constructed before main can already add
// to it.
std::vector<Test>& tests()
{
    static std::vector<Test> all;
    return all;
}
// Exists for its constructor's side effect. The objects are constructed in the order they stand in
// the source, so the tests also run in that order.
struct Register {
    Register(const char* name, void (*run)()) { tests().push_back({name, run}); }
};
// Declares the function so that its address can be taken, registers it under its own name, then
// opens the definition whose body follows the macro. TEST(abc) makes register_abc and the name
// "abc", which the command-line filters match against.
#define TEST(name)                                                                                                   \
    void name();                                                                                                     \
    const Register register_##name(#name, name);                                                                     \
    void name()

// --- helpers -----------------------------------------------------------------

unsigned expectedDpi()
{
    const char* v = std::getenv("VELTO_EXPECT_DPI");
    return v ? unsigned(std::strtoul(v, nullptr, 10)) : 96u;
}

// The outer frame in screen coordinates. If the call fails the rectangle stays zero, which then
// fails the comparison with an expected size.
RECT windowRect(WindowId window)
{
    RECT r{};
    GetWindowRect(reinterpret_cast<HWND>(window), &r);
    return r;
}

// RECT holds edges, not sizes, with right and bottom just outside: rectOf(10, 10, 1200, 800) is
// {10, 10, 1210, 810}.
RECT rectOf(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

// Runs the message loop of this thread until `done` or the time-out.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so one that comes true in the last round still
    // counts as met.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG m;
        // Empties the queue before the condition is tested again. The windows of these tests
        // belong to this thread, so their posted messages are handled only while something pumps
        // here. A WM_QUIT is removed like any other message and does not end the wait.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        // Gives up the processor between rounds, so waiting on another process does not spin.
        Sleep(5);
    }
    return true;
}

// The condition never holds, so only the time-out ends the loop; it lets messages that are already
// on their way settle.
void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

std::wstring outFolder() { return executableFolder(); }

// Starts `exe` with the literal command line `commandLine`; with `capture`,
// standard output and error go to a pipe that `finish` reads.
struct Child {
    // Zeroed, so that a null process handle tells the destructor that nothing was started.
    PROCESS_INFORMATION pi{};
    // Owned by this object; stays null unless the streams are piped.
    HANDLE readPipe = nullptr;
    bool started = false;

    enum class Streams { Inherit, Pipe, None };

    Child(const std::wstring& exe, std::wstring commandLine, const std::wstring& workingFolder, bool capture)
        : Child(exe, std::move(commandLine), workingFolder, capture ? Streams::Pipe : Streams::Inherit)
    {
    }

    Child(const std::wstring& exe, std::wstring commandLine, const std::wstring& workingFolder, Streams streams)
    {
        // Only the piped case creates handles that the child has to inherit.
        const bool capture = streams == Streams::Pipe;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        HANDLE writePipe = nullptr;
        if (streams == Streams::None) {
            // As a GUI program started from a prompt: no standard handles.
            si.dwFlags = STARTF_USESTDHANDLES;
        }
        if (capture) {
            // The TRUE makes both ends of the pipe inheritable; the next call but one takes that
            // back for the reading end, which must stay with this process.
            SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
            CreatePipe(&readPipe, &writePipe, &sa, 0);
            SetHandleInformation(readPipe, HANDLE_FLAG_INHERIT, 0);
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdOutput = writePipe;
            si.hStdError = writePipe;
            si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        }
        // A GUI program gets no console from its parent; Wine hands one on
        // unless told not to.
        const DWORD flags = streams == Streams::None ? DETACHED_PROCESS : 0;
        // CreateProcessW may write into the command line, hence a private, mutable copy taken by
        // value. Handles are inherited only when there is a pipe to pass on.
        started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, capture ? TRUE : FALSE, flags,
                                 nullptr, workingFolder.empty() ? nullptr : workingFolder.c_str(), &si, &pi)
            != 0;
        // The child has its own copy by now. While this one stays open the pipe never reports its
        // end, and readAll would block for good.
        if (writePipe)
            CloseHandle(writePipe);
    }
    ~Child()
    {
        if (pi.hProcess) {
            // A wait of zero only asks whether the process still runs. That is the case when a
            // check failed midway, and ending it here keeps it from outliving its test.
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(pi.hProcess, 99);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        if (readPipe)
            CloseHandle(readPipe);
    }
    // Blocks until the writing end is closed, which normally means the child has ended. Call it
    // before wait: a child with more output than the pipe holds would stall on writing and never
    // exit. Without a pipe it returns an empty string at once.
    std::string readAll()
    {
        std::string out;
        if (!readPipe)
            return out;
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(readPipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
            out.append(buffer, n);
        return out;
    }
    // The exit code, or STILL_ACTIVE when it did not end in time.
    DWORD wait(int timeoutMs = 15000)
    {
        // A failed wait, as on a null handle, is reported as STILL_ACTIVE too.
        if (WaitForSingleObject(pi.hProcess, DWORD(timeoutMs)) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
};

// Returns null while the program has no such window yet, so callers poll it. Both process and
// class are compared, because a process can own other top-level windows and another running copy
// would have the same class.
HWND findProgramWindow(DWORD pid)
{
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            // The callback cannot capture, as it must convert to a plain function pointer, so its
            // state travels through the LPARAM.
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 64);
            if (owner == s->pid && std::wstring(cls) == L"VeltoControllerWindow") {
                s->found = w;
                // Ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Declare it before any Child that runs from it or in it: locals are destroyed in reverse order,
// so the process is gone before its files and folder are removed.
struct TempFolder {
    std::wstring path;
    TempFolder()
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // The temporary path ends in a backslash, so the name follows directly. Process id and
        // tick count keep concurrent and successive runs apart.
        path = std::wstring(base) + L"velto-test-" + std::to_wstring(GetCurrentProcessId()) + L"-"
            + std::to_wstring(GetTickCount64());
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ~TempFolder()
    {
        // RemoveDirectoryW needs an empty folder. The copied program is the one file deleted here;
        // the probe's notes are deleted by readFile.
        for (const wchar_t* name : {L"\\VELTO_Controller.exe"})
            DeleteFileW((path + name).c_str());
        RemoveDirectoryW(path.c_str());
    }
};

// Two digits per byte, so arguments pass through a pipe as plain ASCII and cannot be altered by
// text conversion: "--a" becomes 2d2d61, and an empty argument becomes an empty string.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // unsigned char matters: as a signed char, a byte such as 0xC3 would be negative and index
    // before the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The same key that Win32Platform::readAppsUseLightTheme reads, in the real registry of the
// current user.
const wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Writes 0 or 1 as a DWORD; a negative value stands for "absent" and deletes it.
void setThemeValue(int value)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kThemeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (value < 0) {
        RegDeleteValueW(key, L"AppsUseLightTheme");
    } else {
        const DWORD v = DWORD(value);
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    RegCloseKey(key);
}

// The real Win32 layer, noting each title-bar change it makes.
class ThemeRecordingPlatform : public Win32Platform {
public:
    std::vector<std::string> titleBar;
    void setDarkTitleBar(WindowId window, bool dark) override
    {
        // Noted first, then passed on, so the real call is still made.
        titleBar.push_back(dark ? "dark" : "light");
        Win32Platform::setDarkTitleBar(window, dark);
    }
};

// The real Win32 layer with its window class withdrawn, so that the real
// CreateWindowExW fails.
class NoWindowClassPlatform : public Win32Platform {
public:
    bool registerWindowClass(std::u16string_view className) override
    {
        // An earlier test in this process may have left the class registered. If there is none the
        // call fails, and the class is absent just the same.
        UnregisterClassW(std::wstring(className.begin(), className.end()).c_str(), GetModuleHandleW(nullptr));
        // Reports success so that the failure comes from window creation, the step under test.
        return true;
    }
};

EngineProject projectBesideTests()
{
    NativeEngineLibrary engine;
    return engine.projectFromDataFolder("data");
}

// --- tests -------------------------------------------------------------------

TEST(manifestDeclaresPerMonitorDpiAwareness)
{
    // The test program carries the program's manifest, icon and version.
    CHECK_EQ(int(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext())),
             int(DPI_AWARENESS_PER_MONITOR_AWARE));
    // 101 is also the icon that registerWindowClass loads for the window.
    CHECK(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101)) != nullptr);
    // A process that is not DPI aware would be told 96 here whatever the setting, so at another
    // DPI this also tests the manifest.
    CHECK_EQ(unsigned(GetDpiForSystem()), expectedDpi());
}

TEST(programCarriesIconManifestAndVersion)
{
    const std::wstring exe = outFolder() + L"\\VELTO_Controller.exe";
    // Loaded as data only: the resources can be read but none of the program's code runs.
    HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    CHECK(image != nullptr);
    const bool icon = FindResourceW(image, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14 /* RT_GROUP_ICON */)) != nullptr;
    HRSRC manifest = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24 /* RT_MANIFEST */));
    std::string manifestText;
    if (manifest) {
        const char* data = static_cast<const char*>(LockResource(LoadResource(image, manifest)));
        // The resource carries no terminating null, so its length has to come from SizeofResource.
        manifestText.assign(data, SizeofResource(image, manifest));
    }
    FreeLibrary(image);
    // The results were gathered first and are checked only after FreeLibrary, since a failing
    // check throws and would leave the image loaded.
    CHECK(icon);
    // The awareness value read in the test above is the same for both per-monitor versions, so
    // version 2 can only be seen in the manifest text. The second check covers the older setting.
    CHECK(manifestText.find("PerMonitorV2") != std::string::npos);
    CHECK(manifestText.find("true/pm") != std::string::npos);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    CHECK(size > 0);
    std::vector<char> info(size);
    CHECK(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The returned pointers lead into the info buffer, which must therefore outlive them.
    CHECK(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) && fixed);
    // Each DWORD packs two parts, high word first: 0x00010002 and 0x00030000 give "1.2.3". The
    // fourth part is not compared.
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "."
        + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." + std::to_string(HIWORD(fixed->dwFileVersionLS));
    CHECK_EQ(version, std::string(VELTO_EXPECTED_VERSION));
    wchar_t* product = nullptr;
    UINT productSize = 0;
    CHECK(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904b0\\ProductName", reinterpret_cast<void**>(&product),
                         &productSize));
    CHECK_EQ(utf8FromWide(product), std::string("VELTO Controller"));
}

TEST(argumentsArriveAsEntries)
{
    // The tail is raw command-line text, with its quotes; expected holds the entries after
    // splitting, in UTF-8.
    struct Row {
        const char* name;
        std::wstring tail;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"--a and \"b c\": two entries", L"--a \"b c\"", {"--a", "b c"}},
        {"no arguments", L"", {}},
        {"non-ASCII", L"gr\u00FC\u00DF", {"gr\xC3\xBC\xC3\x9F"}},
        {"lone surrogate becomes empty", std::wstring(L"x ") + wchar_t(0xD800) + L" y", {"x", "", "y"}},
    };
    // The test program starts itself; with the switch as first argument, main prints the arguments
    // and runs no tests.
    const std::wstring self = outFolder() + L"\\test_win32_host.exe";
    for (const Row& row : rows) {
        g_row = row.name;
        Child child(self, L"\"" + self + L"\" --print-arguments " + row.tail, {}, true);
        CHECK(child.started);
        const std::string output = child.readAll();
        CHECK_EQ(child.wait(), DWORD(0));
        std::vector<std::string> seen;
        std::size_t at = 0;
        // Hex digits contain no "arg:", so each hit is the start of a line. For "arg:6162" at
        // offset 0 the end is 8, and substr(4, 4) gives 6162. An empty argument gives a length of
        // 0 and is kept as an empty entry.
        while ((at = output.find("arg:", at)) != std::string::npos) {
            const std::size_t end = output.find_first_of("\r\n", at);
            seen.push_back(output.substr(at + 4, end - at - 4));
            at = end;
        }
        // The switch is an argument like the others and comes first. The first row thus expects
        // three entries, the last two being 2d2d61 and 622063.
        std::vector<std::string> expected = {hex("--print-arguments")};
        for (const auto& e : row.expected)
            expected.push_back(hex(e));
        CHECK_EQ(seen, expected);
    }
    g_row.clear();
}

TEST(toUtf8RefusesInvalidText)
{
    Win32Platform platform;
    // The pair D83D DE00 encodes U+1F600, four bytes in UTF-8. The other text has a low surrogate
    // with no high one before it, and the result must be empty, not the "a" that precedes it.
    const char16_t valid[] = {u'a', char16_t(0xD83D), char16_t(0xDE00), 0};
    const char16_t lone[] = {u'a', char16_t(0xDC00), 0};
    CHECK_EQ(toUtf8(platform, valid), std::string("a\xF0\x9F\x98\x80"));
    CHECK_EQ(toUtf8(platform, lone), std::string());
    CHECK_EQ(toUtf8(platform, nullptr), std::string());
}

TEST(windowCreatedAtMonitorDpiAndShownAfterFirstFrame)
{
    const unsigned dpi = expectedDpi();
    Win32Platform platform;
    NativeEngineLibrary engine;
    // Platform and engine are declared before the window that refers to them, so they are
    // destroyed after it.
    EngineHostWindow window(platform, engine, nativePluginLibraries(engine), projectBesideTests());
    CHECK(window.createWindow(u"VELTO Controller", Point{10, 10}, Size{1200, 800}));
    const WindowId top = window.windowHandle();
    CHECK(top != 0);

    // Position and size are given at 96 DPI and scaled: at 144, 10 becomes 15, 1200 becomes 1800
    // and 800 becomes 1200. The origin is 10, 10, so x serves for both coordinates.
    const int x = int(10 * dpi / 96), w = int(1200 * dpi / 96), h = int(800 * dpi / 96);
    CHECK_EQ(windowRect(top), rectOf(x, x, w, h));
    // No messages have been pumped since creation, so the window must still be hidden.
    CHECK(!IsWindowVisible(reinterpret_cast<HWND>(top)));
    CHECK_EQ(engine.registered, (std::vector<std::string>{"discovery", "share", "url_launcher", "window_size"}));

    // The view fills the client area.
    RECT client{}, view{};
    GetClientRect(reinterpret_cast<HWND>(top), &client);
    GetClientRect(reinterpret_cast<HWND>(window.childContent()), &view);
    // Client rectangles start at 0, 0, so this compares sizes.
    CHECK_EQ(view, client);
    CHECK(GetParent(reinterpret_cast<HWND>(window.childContent())) == reinterpret_cast<HWND>(top));

    CHECK(pumpUntil([&] { return IsWindowVisible(reinterpret_cast<HWND>(top)) != 0; }));
    CHECK(engine.frames >= 1);
    pumpFor(100);   // the one-time initial size
    // Neither the first frame nor the initial sizing may have moved or resized the window.
    CHECK_EQ(windowRect(top), rectOf(x, x, w, h));
    wchar_t title[64] = {};
    GetWindowTextW(reinterpret_cast<HWND>(top), title, 64);
    CHECK_EQ(utf8FromWide(title), std::string("VELTO Controller"));
}

TEST(windowCannotBeMadeSmallerThanInitialSize)
{
    const unsigned dpi = expectedDpi();
    Win32Platform platform;
    NativeEngineLibrary engine;
    EngineHostWindow window(platform, engine, nativePluginLibraries(engine), projectBesideTests());
    CHECK(window.createWindow(u"VELTO Controller", Point{10, 10}, Size{1200, 800}));
    HWND top = reinterpret_cast<HWND>(window.windowHandle());
    CHECK(pumpUntil([&] { return IsWindowVisible(top) != 0; }));
    pumpFor(50);

    const int w = int(1200 * dpi / 96), h = int(800 * dpi / 96);
    MINMAXINFO info{};
    // Forgets the messages from creation, so the search below sees only those caused from here on.
    engine.offered.clear();
    // The structure starts zeroed, so a limit found in it was put there by the window procedure.
    SendMessageW(top, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    CHECK_EQ(int(info.ptMinTrackSize.x), w);
    CHECK_EQ(int(info.ptMinTrackSize.y), h);

    // Asks for less than the minimum; the system queries the limits during this call and must
    // clamp the size to them.
    SetWindowPos(top, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT r = windowRect(window.windowHandle());
    CHECK_EQ(int(r.right - r.left), w);
    CHECK_EQ(int(r.bottom - r.top), h);
    // Growing is fine, and the view follows.
    SetWindowPos(top, nullptr, 0, 0, w + 100, h + 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{}, view{};
    GetClientRect(top, &client);
    GetClientRect(reinterpret_cast<HWND>(window.childContent()), &view);
    CHECK_EQ(view, client);

    bool offeredMinMax = false, offeredSize = false;
    for (auto id : engine.offered) {
        offeredMinMax = offeredMinMax || id == WM_GETMINMAXINFO;
        offeredSize = offeredSize || id == WM_SIZE;
    }
    // The minimum is settled without offering the message to the engine, while size changes must
    // still reach it.
    CHECK(!offeredMinMax);
    CHECK(offeredSize);

    SendMessageW(top, WM_FONTCHANGE, 0, 0);
    CHECK_EQ(engine.fontReloads, 1);
}

TEST(themeValueSetsTitleBar)
{
    struct Row {
        const char* name;
        int value;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"value absent: title bar untouched", -1, {}},
        {"0: dark", 0, {"dark"}},
        {"1: light", 1, {"light"}},
    };
    for (const Row& row : rows) {
        g_row = row.name;
        // Must come before the window is created, as creation applies the theme found at that
        // moment.
        setThemeValue(row.value);
        ThemeRecordingPlatform platform;
        NativeEngineLibrary engine;
        Win32Window window(platform, engine);
        CHECK(window.createWindow(u"theme", Point{10, 10}, Size{300, 200}));
        // Compares the whole list, so a second, redundant change during creation would fail too.
        CHECK_EQ(platform.titleBar, row.expected);

        // The user switches theme while the program runs.
        setThemeValue(row.value == 0 ? 1 : 0);
        // Stands in for the system's notice of a changed theme. Starting from 0 the value is now 1
        // and the bar must turn light; from 1 or absent it is now 0 and must turn dark.
        SendMessageW(reinterpret_cast<HWND>(window.windowHandle()), 0x0320 /* WM_DWMCOLORIZATIONCOLORCHANGED */, 0, 0);
        CHECK(!platform.titleBar.empty());
        CHECK_EQ(platform.titleBar.back(), std::string(row.value == 0 ? "light" : "dark"));
    }
    g_row.clear();
    // Leaves the value absent after the last row.
    setThemeValue(-1);
}

TEST(closingExitsWithZero)
{
    // Started from a folder without data/, the program still finds its own.
    TempFolder elsewhere;
    const std::wstring exe = outFolder() + L"\\VELTO_Controller.exe";
    Child program(exe, L"\"" + exe + L"\"", elsewhere.path, false);
    CHECK(program.started);
    HWND window = nullptr;
    CHECK(pumpUntil(
        [&] {
            window = findProgramWindow(program.pi.dwProcessId);
            return window && IsWindowVisible(window);
        },
        15000));
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    CHECK_EQ(utf8FromWide(title), std::string("VELTO Controller"));
    // Posted, not sent, so the close passes through the program's own message loop and the exit
    // code comes from a normal shutdown.
    PostMessageW(window, WM_CLOSE, 0, 0);
    CHECK_EQ(program.wait(), DWORD(0));
}

TEST(windowThatCannotBeCreatedExitsWithOne)
{
    {
        // CreateWindowExW itself fails.
        NoWindowClassPlatform platform;
        NativeEngineLibrary engine;
        CHECK_EQ(runHost(platform, engine, nativePluginLibraries(engine)), 1);
        // A window that failed to be created must not remain in the count.
        CHECK_EQ(Win32Window::liveWindowCount(), 0);
    }
    {
        // The engine's view cannot be made: the program has no data/ beside it.
        TempFolder alone;
        const std::wstring copy = alone.path + L"\\VELTO_Controller.exe";
        // Only the program itself is copied, so there is no data folder beside it.
        CHECK(CopyFileW((outFolder() + L"\\VELTO_Controller.exe").c_str(), copy.c_str(), FALSE));
        Child program(copy, L"\"" + copy + L"\"", alone.path, true);
        CHECK(program.started);
        // Read to the end before waiting, so the child cannot stall on a full pipe.
        const std::string output = program.readAll();
        CHECK_EQ(program.wait(), DWORD(1));
        CHECK(output.find("application module not found") != std::string::npos);
    }
}

bool underWine()
{
    // Wine's ntdll exports this function and the one in Windows does not. The library is loaded in
    // each Win32 process, so asking for its handle is enough.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Reads the file and then deletes it, so the next probe run starts without old notes and the
// folder is empty when it is removed. A file that cannot be opened gives an empty string.
std::string readFile(const std::wstring& path)
{
    std::string out;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return out;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
        out.append(buffer, n);
    CloseHandle(file);
    DeleteFileW(path.c_str());
    return out;
}

TEST(debugOutputReachesParentConsole)
{
    // This process gets a console of its own to be the prompt; the probe, a
    // GUI program like the host, attaches to it.
    FreeConsole();
    // A process can have only one console, so the old one had to be released first.
    CHECK(AllocConsole());
    // CONOUT$ reaches the console's screen even when standard output is redirected; reading cells
    // back needs the read access.
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    // Reads the whole buffer as one run of cells: 80 by 25 gives 2000 characters, with rows joined
    // without line breaks and padded by blanks. A text that wraps at the edge is therefore still
    // found.
    auto consoleText = [&] {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(screen, &info);
        const DWORD cells = DWORD(info.dwSize.X) * DWORD(info.dwSize.Y);
        std::wstring text(cells, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, text.data(), cells, COORD{0, 0}, &read);
        text.resize(read);
        return utf8FromWide(text.c_str());
    };

    TempFolder folder;
    const std::wstring notesPath = folder.path + L"\\notes.txt";
    const std::wstring probe = outFolder() + L"\\console_probe.exe";
    {
        // Started like a GUI program from a prompt: no standard handles.
        Child child(probe, L"\"" + probe + L"\" \"" + notesPath + L"\"", {}, Child::Streams::None);
        CHECK(child.started);
        // The notes and the screen are complete only once the probe has ended.
        CHECK_EQ(child.wait(), DWORD(0));
        const std::string notes = readFile(notesPath);
        CHECK(notes.find("attach=1") != std::string::npos);
        CHECK(notes.find("connected stdout=0") != std::string::npos);
        CHECK(notes.find("reopen stdout=") != std::string::npos);
        CHECK(notes.find("reopen stderr=") != std::string::npos);
        const std::string text = consoleText();
        // Skips the screen check only when both hold: Wine, and a reopen the probe itself noted as
        // failed. On Windows the text must arrive.
        if (underWine() && notes.find("reopen stdout=0") != std::string::npos) {
            // Wine's C runtime refuses to reopen a stream that has no
            // descriptor, which Windows' does; the lines cannot arrive here.
            std::printf("    note: under Wine the reopen itself fails; console text not checked\n");
        } else {
            CHECK(text.find("velto probe output") != std::string::npos);
            CHECK(text.find("velto probe error") != std::string::npos);
        }
    }
    {
        // Output redirected to a pipe stays there.
        Child child(probe, L"\"" + probe + L"\" \"" + notesPath + L"\"", {}, true);
        CHECK(child.started);
        const std::string piped = child.readAll();
        CHECK_EQ(child.wait(), DWORD(0));
        const std::string notes = readFile(notesPath);
        CHECK(piped.find("velto probe output") != std::string::npos);
        CHECK(piped.find("velto probe error") != std::string::npos);
        // A redirected stream counts as connected, so the probe must not have tried to reopen it.
        CHECK(notes.find("reopen") == std::string::npos);
    }
    CloseHandle(screen);
    FreeConsole();
}

// The child's side of argumentsArriveAsEntries: one line per argument, in hex, taken from this
// process's real command line.
int printArguments()
{
    Win32Platform platform;
    for (const std::string& argument : commandLineArgumentsUtf8(platform))
        std::printf("arg:%s\n", hex(argument).c_str());
    return 0;
}

} // namespace

int main()
{
    Win32Platform probe;
    const std::vector<std::string> arguments = commandLineArgumentsUtf8(probe);
    // Decided before the filters are looked at, since otherwise the switch would be taken for part
    // of a test name.
    if (!arguments.empty() && arguments[0] == "--print-arguments")
        return printArguments();

    int passed = 0, failed = 0;
    for (const Test& test : tests()) {
        // Without arguments each test is selected; otherwise one matching filter is enough, so
        // "theme" selects themeValueSetsTitleBar.
        bool selected = arguments.empty();
        for (const auto& filter : arguments)
            selected = selected || std::string(test.name).find(filter) != std::string::npos;
        if (!selected)
            continue;
        g_row.clear();
        const int before = g_checksFailed;
        try {
            test.run();
        } catch (const Failure&) {
        }
        const bool ok = g_checksFailed == before;
        std::printf("%s %s\n", ok ? "PASS" : "FAIL", test.name);
        // Written out at once, so a crash in a later test does not lose the results so far.
        std::fflush(stdout);
        (ok ? passed : failed)++;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
