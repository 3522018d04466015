// The host program's run on the recording platform: start-up order, the
// console, the arguments, failure exits and tear-down.
#include "host/host_main.h"
#include "tests/host/recording_platform.h"

#include <QTest>

using namespace velto::host;
using namespace velto::host::testing;

// Lets the optional argument list travel through a test data column. An empty optional stands for
// a command line that could not be split, which is different from a list with no entries.
Q_DECLARE_METATYPE(std::optional<std::vector<std::u16string>>)

namespace {

// Converts from UTF-8, so non-ASCII arguments compare correctly, and gives a type for which
// QCOMPARE can name the first entry that differs.
QStringList toList(const std::vector<std::string>& v)
{
    QStringList out;
    for (const auto& s : v)
        out << QString::fromStdString(s);
    return out;
}

// Unlike a test that holds a window itself, this leaves the window to runHost, which creates and
// destroys it within the call. What remains afterwards is the journal and the state of the
// platform and engine. The journal comes first because the other two write to it.
struct Run {
    Journal journal;
    RecordingPlatform platform{journal};
    FakeEngineLibrary engine{journal, platform};
    // Starts at a value that is neither of the exit codes the tests expect, 0 and 1.
    int exitCode = -1;
    int run()
    {
        exitCode = runHost(platform, engine, recordingPlugins(journal));
        return exitCode;
    }
};

} // namespace

class HostStartupTest : public QObject {
    Q_OBJECT
private slots:
    void startUpRunsInOrder();
    void windowStaysHiddenUntilFirstFrame();
    void consoleAndStreams_data();
    void consoleAndStreams();
    void arguments_data();
    void arguments();
    void creationFailureExitsWithOne_data();
    void creationFailureExitsWithOne();
};

void HostStartupTest::startUpRunsInOrder()
{
    Run r;
    // The first entry is the program path and must not reach the application. The journal joins
    // the rest with a bar, so "--a|b c" shows two arguments, the second keeping its space.
    r.platform.arguments = std::vector<std::u16string>{u"C:\\VELTO\\VELTO_Controller.exe", u"--a", u"b c"};
    QCOMPARE(r.run(), 0);

    // The order matters in several places. The view is created after the window because it takes
    // the client area's size, and the plugins are registered before the view gets its parent. The
    // window is shown only after the first frame, and resized after that. On closing, the engine
    // goes before the quit message, and COM is released once the loop has ended. The window object
    // outlives both, so the class is unregistered last.
    const std::vector<std::string> expected = {
        "AttachConsole",
        "CoInitializeEx",
        "ProjectFromDataFolder data",
        "CommandLineToArgvW",
        "RegisterClass VeltoControllerWindow",
        "MonitorFromPoint 10,10",
        "CreateWindow VELTO Controller 10,10 1200x800",
        "CreateViewController 1200x800 args=--a|b c",
        "Registrar discovery",
        "Register discovery with discovery",
        "Registrar share",
        "Register share with share",
        "Registrar url_launcher",
        "Register url_launcher with url_launcher",
        "Registrar window_size",
        "Register window_size with window_size",
        "SetParent",
        "SetNextFrameCallback",
        "ForceRedraw",
        "MessageLoop",
        "Frame",
        "ShowWindow",
        "ResizeWindow 1200x800",
        "DestroyWindow",
        "DestroyViewController",
        "PostQuitMessage 0",
        "MessageLoopEnded",
        "CoUninitialize",
        "UnregisterClass VeltoControllerWindow",
    };
    // The filter takes shortened names: "CoInit" picks out "CoInitializeEx", and "MessageLoop"
    // also brings in "MessageLoopEnded". Journal lines it does not match, such as the debugger
    // query, may come and go without upsetting this comparison.
    const auto seen = r.journal.only({"AttachConsole", "CoInit", "CoUninit", "Project", "CommandLine", "Register",
                                      "Unregister", "MonitorFrom", "CreateWindow", "CreateView", "Registrar",
                                      "SetParent", "SetNextFrame", "ForceRedraw", "MessageLoop", "Frame",
                                      "ShowWindow", "ResizeWindow", "DestroyWindow", "DestroyView", "PostQuit"});
    QCOMPARE(toList(seen), toList(expected));
    // The window object keeps its own copy of the project.
    QCOMPARE(QString::fromStdString(r.engine.lastProject.appModulePath),
             QStringLiteral("C:/Program Files/VELTO/data/app.so"));
}

void HostStartupTest::windowStaysHiddenUntilFirstFrame()
{
    Run r;
    // Both flags start at the opposite of what is expected, so the test also fails if one of the
    // two hooks is never called.
    bool visibleBeforeFrame = true;
    bool visibleAfterFrame = false;
    // Look at the window between the engine's set-up and its first frame.
    r.platform.tasks.push_back([&] { visibleBeforeFrame = r.platform.isWindowVisible(r.platform.topLevel()); });
    // Called while the message loop runs, after the first frame. It has to close the window
    // itself: closing posts the quit message, and without that the loop would not end and run()
    // would not return.
    r.platform.user = [&](RecordingPlatform& p) {
        visibleAfterFrame = p.isWindowVisible(p.topLevel());
        p.closeAll();
    };
    QCOMPARE(r.run(), 0);
    QVERIFY(!visibleBeforeFrame);
    QVERIFY(visibleAfterFrame);
}

// The expected lists hold the journal lines between the attempt to attach to the parent's console
// and the start of COM. The debugger is asked about only when there is no parent console, and a
// console is allocated only when one is present.
void HostStartupTest::consoleAndStreams_data()
{
    QTest::addColumn<bool>("parent");
    QTest::addColumn<bool>("debugger");
    QTest::addColumn<bool>("allocates");
    QTest::addColumn<bool>("outputRedirected");
    QTest::addColumn<bool>("reopens");
    QTest::addColumn<QStringList>("expected");

    const QStringList reopenBoth{"Reopen stdout", "Reopen stderr", "SyncWithStdio", "ResyncOutputStreams"};
    QTest::newRow("parent console: both streams reopened on it") << true << false << true << false << true << reopenBoth;
    // An output that already leads somewhere, such as a file, is left alone; reopening it on the
    // console would cut off the redirection. The error stream is judged separately.
    QTest::newRow("parent console, output redirected: only stderr reopened")
        << true << false << true << true << true
        << QStringList{"Reopen stderr", "SyncWithStdio", "ResyncOutputStreams"};
    QTest::newRow("no parent, debugger: console of its own")
        << false << true << true << false << true << (QStringList{"IsDebuggerPresent", "AllocConsole"} + reopenBoth);
    QTest::newRow("no parent, no debugger: no console") << false << false << true << false << true
                                                        << QStringList{"IsDebuggerPresent"};
    QTest::newRow("allocation fails: nothing more") << false << true << false << false << true
                                                    << QStringList{"IsDebuggerPresent", "AllocConsole"};
    // The fallback works stream by stream: each failed reopen is followed at once by its own
    // duplication. The C++ streams are synchronised once at the end, just as when reopening works.
    QTest::newRow("reopen fails: descriptors duplicated")
        << false << true << true << false << false
        << QStringList{"IsDebuggerPresent", "AllocConsole", "Reopen stdout", "Dup2 stdout", "Reopen stderr",
                       "Dup2 stderr", "SyncWithStdio", "ResyncOutputStreams"};
}

void HostStartupTest::consoleAndStreams()
{
    QFETCH(bool, parent);
    QFETCH(bool, debugger);
    QFETCH(bool, allocates);
    QFETCH(bool, outputRedirected);
    QFETCH(bool, reopens);
    QFETCH(QStringList, expected);

    Run r;
    r.platform.parentConsole = parent;
    r.platform.debugger = debugger;
    r.platform.allocateSucceeds = allocates;
    r.platform.outputConnected = outputRedirected;
    r.platform.reopenSucceeds = reopens;
    QCOMPARE(r.run(), 0);

    // Everything about the console happens before COM.
    const int com = r.journal.indexOf("CoInitializeEx");
    QVERIFY(com > 0);
    QStringList seen;
    for (int i = 1; i < com; ++i)
        seen << QString::fromStdString(r.journal.lines[std::size_t(i)]);
    QCOMPARE(seen, expected);
}

void HostStartupTest::arguments_data()
{
    QTest::addColumn<std::optional<std::vector<std::u16string>>>("commandLine");
    QTest::addColumn<QStringList>("expected");

    using Args = std::optional<std::vector<std::u16string>>;
    QTest::newRow("--a and \"b c\": two entries, no program path")
        << Args(std::vector<std::u16string>{u"prog.exe", u"--a", u"b c"}) << QStringList{"--a", "b c"};
    QTest::newRow("program path only") << Args(std::vector<std::u16string>{u"prog.exe"}) << QStringList{};
    QTest::newRow("split fails") << Args() << QStringList{};
    // An empty argument keeps its place; dropping it would shift the ones behind it.
    QTest::newRow("empty argument kept") << Args(std::vector<std::u16string>{u"prog.exe", u"", u"x"})
                                         << QStringList{"", "x"};
    // The expected literal is split before the letter e because e is also a hex digit and would
    // otherwise be read as part of the escape in front of it.
    QTest::newRow("non-ASCII converted") << Args(std::vector<std::u16string>{u"prog.exe", u"gr\u00FC\u00DFe \U0001F600"})
                                         << QStringList{QString::fromUtf8("gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80")};
    // Built from single units, since a string literal cannot name half a surrogate pair. The
    // closing zero is needed because the string's length is taken from it.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', 0};
    const char16_t reversed[] = {char16_t(0xDC00), char16_t(0xD800), 0};
    // One bad unit empties the whole argument: the a and the b around it are lost too. The entry
    // itself stays, so "last" is still third.
    QTest::newRow("lone surrogate: empty, the others unaffected")
        << Args(std::vector<std::u16string>{u"prog.exe", u"first", lone, u"last"}) << QStringList{"first", "", "last"};
    QTest::newRow("reversed pair: empty") << Args(std::vector<std::u16string>{u"prog.exe", reversed})
                                          << QStringList{""};
    const char16_t trailingHigh[] = {u'x', char16_t(0xDBFF), 0};
    QTest::newRow("high surrogate at the end: empty") << Args(std::vector<std::u16string>{u"prog.exe", trailingHigh})
                                                      << QStringList{""};
}

void HostStartupTest::arguments()
{
    using Args = std::optional<std::vector<std::u16string>>;
    QFETCH(Args, commandLine);
    QFETCH(QStringList, expected);

    Run r;
    r.platform.arguments = commandLine;
    // The conversion needs only the platform, so it is checked on its own first. A difference here
    // lies in the conversion, one further down in the way to the engine.
    QCOMPARE(toList(commandLineArgumentsUtf8(r.platform)), expected);

    // And the same list reaches the application's entry.
    QCOMPARE(r.run(), 0);
    QCOMPARE(toList(r.engine.lastProject.entryArguments), expected);
}

void HostStartupTest::creationFailureExitsWithOne_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("window cannot be created") << 0;
    QTest::newRow("view controller cannot be created") << 1;
    QTest::newRow("controller without engine") << 2;
    QTest::newRow("controller without view") << 3;
}

void HostStartupTest::creationFailureExitsWithOne()
{
    QFETCH(int, failure);
    Run r;
    // Each row turns on exactly one fault. With failure 2, only withoutEngine is true and the
    // window and the controller are still created.
    r.platform.createFails = failure == 0;
    r.engine.controllerFails = failure == 1;
    r.engine.withoutEngine = failure == 2;
    r.engine.withoutView = failure == 3;

    QCOMPARE(r.run(), 1);
    QCOMPARE(r.journal.count("MessageLoop"), 0);
    QCOMPARE(r.journal.count("CoUninitialize"), 0);
    QCOMPARE(r.journal.count("ShowWindow"), 0);
    // The window object was destroyed on the way out: no window, no engine left.
    QVERIFY(r.platform.windows.empty());
    // The count is static and shared by the whole process, so a window left over from one row
    // would also disturb the rows after it.
    QCOMPARE(Win32Window::liveWindowCount(), 0);
    // The class goes with the last window object (the nested call from the
    // window's own destruction may try first, while the window still stands).
    QVERIFY(r.journal.count("UnregisterClass") >= 1);
    QCOMPARE(r.journal.lines.back(), std::string("UnregisterClass VeltoControllerWindow"));
    // In the first two cases no controller ever existed. In the other two one was created but
    // lacked a part, and it still has to be destroyed, exactly once.
    if (failure != 0 && failure != 1)
        QCOMPARE(r.journal.count("DestroyViewController"), 1);
}

QTEST_GUILESS_MAIN(HostStartupTest)
#include "tst_host_startup.moc"
