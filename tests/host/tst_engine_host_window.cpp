// The top-level window and the engine host window on the recording platform:
// DPI scaling, the one-time initial size, the minimum size, the engine's
// first look at messages, fonts, theme and closing.
#include "host/engine_host_window.h"
#include "tests/host/recording_platform.h"

#include <QTest>

using namespace velto::host;
using namespace velto::host::testing;

namespace {

// The members build on one another in declaration order: the journal first, then the platform and
// the engine that write to it, then the window that uses both. They go in reverse, so the window's
// own tear-down still finds a live platform, engine and journal. Moving a member breaks this.
struct Fixture {
    explicit Fixture(unsigned dpi = 96)
    {
        // The window's own DPI and the monitor's DPI are two separate values that start out equal.
        // Creation scales by the monitor's, while the later size and the minimum go by the
        // window's, so a test pulls them apart by changing windowDpi afterwards.
        platform.windowDpi = dpi;
        engine.monitorDpi = dpi;
    }
    Journal journal;
    RecordingPlatform platform{journal};
    FakeEngineLibrary engine{journal, platform};
    EngineHostWindow window{platform, engine, recordingPlugins(journal), EngineProject{"a", "i", "m", {}}};

    bool create() { return window.createWindow(u"VELTO Controller", Point{10, 10}, Size{1200, 800}); }
    // Looks the handle up anew on each call, so a check after a pump sees the current state. It
    // needs a created window: at() throws when the handle is not in the map.
    const RecordingPlatform::Window& top() { return platform.windows.at(window.windowHandle()); }
    // Asks the way the system would: the query carries a pointer to the size, and the window
    // writes the scaled minimum into it. At a window DPI of 120 the logical 1200x800 comes back as
    // 1500x1000.
    Size minimum()
    {
        Size answer;
        Message query;
        query.kind = MessageKind::GetMinMaxInfo;
        // Points at a local variable, so the answer has to be written before send returns.
        query.minTrackSize = &answer;
        platform.send(window.windowHandle(), query);
        return answer;
    }
};

} // namespace

class EngineHostWindowTest : public QObject {
    Q_OBJECT
private slots:
    void scalesToMonitorDpi_data();
    void scalesToMonitorDpi();
    void initialSizeAppliedOnceAtWindowDpi();
    void dpiChangeTakesSuggestedRect();
    void minMaxInfoNeverOfferedToEngine();
    void engineHandlesMessagesFirst();
    void fontChangeReloadsFonts();
    void childFollowsClientArea();
    void theme_data();
    void theme();
    void closingShutsEngineDownBeforeQuit();
    void showReportsVisibility();
    void classRegisteredWhileAnyWindowLives();
};

// Every length is multiplied by dpi/96 and its fraction dropped. At 120 dpi the position 10 gives
// 12.5 and becomes 12, while the width 1200 gives exactly 1500. Rounding to nearest would pass the
// 108 dpi row but fail this one.
void EngineHostWindowTest::scalesToMonitorDpi_data()
{
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<QRect>("created");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("96 dpi") << 96u << QRect(10, 10, 1200, 800) << QSize(1200, 800);
    QTest::newRow("108 dpi: 11.25 truncated to 11") << 108u << QRect(11, 11, 1350, 900) << QSize(1350, 900);
    QTest::newRow("120 dpi") << 120u << QRect(12, 12, 1500, 1000) << QSize(1500, 1000);
    QTest::newRow("144 dpi") << 144u << QRect(15, 15, 1800, 1200) << QSize(1800, 1200);
}

void EngineHostWindowTest::scalesToMonitorDpi()
{
    QFETCH(unsigned, dpi);
    QFETCH(QRect, created);
    QFETCH(QSize, minimum);

    Fixture f(dpi);
    QVERIFY(f.create());
    const Rect r = f.top().rect;
    // Rect holds its four edges, QRect a position and a size, so the width and height are passed
    // on rather than the right and bottom edges. QRect's own right() is one less than left plus
    // width.
    QCOMPARE(QRect(r.left, r.top, r.width(), r.height()), created);
    // The view is made for the client area the window got.
    QCOMPARE(QString::fromStdString(f.journal.lines[std::size_t(f.journal.indexOf("CreateViewController"))]),
             QStringLiteral("CreateViewController %1x%2 args=").arg(created.width()).arg(created.height()));
    const Size m = f.minimum();
    QCOMPARE(QSize(m.width, m.height), minimum);
}

void EngineHostWindowTest::initialSizeAppliedOnceAtWindowDpi()
{
    // Created on a 96 dpi monitor, the window finds itself at 144 dpi when
    // shown: the logical size is applied once at the window's own DPI.
    Fixture f(96);
    QVERIFY(f.create());
    // Only the window's DPI changes; the monitor's stays at 96. The window was therefore created
    // 1200 wide, and the width expected after the first show is 1200 * 144 / 96 = 1800.
    f.platform.windowDpi = 144;
    f.platform.pump();   // the first frame shows the window
    QVERIFY(f.top().visible);
    // Showing the window does not resize it directly: it posts one message to itself, and handling
    // that message does the resize. The same pump delivers both the frame and the message.
    QCOMPARE(f.journal.count("PostMessage"), 1);
    QCOMPARE(f.journal.count("ResizeWindow"), 1);
    QCOMPARE(f.top().rect.width(), 1800);
    QCOMPARE(f.top().rect.height(), 1200);
    QCOMPARE(f.top().rect.left, 10);   // kept its position

    // Neither a second show nor a stray copy of the message resizes again.
    QVERIFY(f.window.showWindow());
    f.platform.postMessage(f.window.windowHandle(), RecordingPlatform::kRegisteredMessage);
    f.platform.pump();
    QCOMPARE(f.journal.count("PostMessage"), 2);   // only the stray one
    QCOMPARE(f.journal.count("ResizeWindow"), 1);
}

void EngineHostWindowTest::dpiChangeTakesSuggestedRect()
{
    Fixture f(96);
    QVERIFY(f.create());
    // Lets the one-time initial resize pass first. Otherwise it would still be pending, and the
    // count of one below could not be put down to it.
    f.platform.pump();
    Message changed;
    changed.kind = MessageKind::DpiChanged;
    changed.suggested = Rect{40, 50, 40 + 1500, 50 + 1000};
    QCOMPARE(f.platform.send(f.window.windowHandle(), changed), std::intptr_t(0));
    // The inner parentheses keep the commas of the braced list from being read as further macro
    // arguments.
    QCOMPARE(f.top().rect, (Rect{40, 50, 1540, 1050}));
    QCOMPARE(f.journal.count("ResizeWindow"), 1);   // the initial one only
    // The minimum is worked out from the window's DPI at the moment of the query and not
    // remembered from the message, so the platform has to report the new value first: 1200 * 120 /
    // 96 = 1500.
    f.platform.windowDpi = 120;
    const Size m = f.minimum();
    QCOMPARE(QSize(m.width, m.height), QSize(1500, 1000));
}

void EngineHostWindowTest::minMaxInfoNeverOfferedToEngine()
{
    Fixture f;
    QVERIFY(f.create());
    // Even an engine that claims every message does not see this one.
    f.engine.handles[MessageKind::GetMinMaxInfo] = 99;
    // Creation has already sent messages past the engine; clearing the list leaves only those
    // caused by the query.
    f.engine.offered.clear();
    const Size m = f.minimum();
    QCOMPARE(QSize(m.width, m.height), QSize(1200, 800));
    QVERIFY(std::find(f.engine.offered.begin(), f.engine.offered.end(), MessageKind::GetMinMaxInfo)
            == f.engine.offered.end());
    // The default handling does not see it either: the window answers the query itself and stops
    // there.
    QVERIFY(std::find(f.platform.defaulted.begin(), f.platform.defaulted.end(), MessageKind::GetMinMaxInfo)
            == f.platform.defaulted.end());
}

void EngineHostWindowTest::engineHandlesMessagesFirst()
{
    Fixture f;
    QVERIFY(f.create());
    // An entry in handles makes the fake engine claim that kind of message and answer with the
    // given number. Distinct numbers show that the engine's own result is what the sender gets
    // back.
    f.engine.handles[MessageKind::Other] = 42;
    f.engine.handles[MessageKind::Activate] = 5;
    f.platform.defaulted.clear();

    Message other;
    // The kind is left at its default, which has to be Other for the entry above to match.
    other.id = 0x0100;
    QCOMPARE(f.platform.send(f.window.windowHandle(), other), std::intptr_t(42));
    // The focus is counted relative to this point, so calls made during creation do not matter.
    const int focusBefore = f.journal.count("SetFocus");
    QCOMPARE(f.platform.send(f.window.windowHandle(), messageOf(MessageKind::Activate)), std::intptr_t(5));
    QCOMPARE(f.journal.count("SetFocus"), focusBefore);   // the base never saw it
    QVERIFY(f.platform.defaulted.empty());

    // Not handled: the base gives the child the focus.
    f.engine.handles.erase(MessageKind::Activate);
    QCOMPARE(f.platform.send(f.window.windowHandle(), messageOf(MessageKind::Activate)), std::intptr_t(0));
    QCOMPARE(f.journal.count("SetFocus"), focusBefore + 1);
}

void EngineHostWindowTest::fontChangeReloadsFonts()
{
    Fixture f;
    QVERIFY(f.create());
    f.platform.defaulted.clear();
    QCOMPARE(f.journal.count("ReloadSystemFonts"), 0);
    f.platform.send(f.window.windowHandle(), messageOf(MessageKind::FontChange));
    QCOMPARE(f.journal.count("ReloadSystemFonts"), 1);
    // The message still goes on to the default handling.
    QCOMPARE(f.platform.defaulted, std::vector<MessageKind>{MessageKind::FontChange});

    // An engine that handles the font change itself is not asked to reload.
    f.engine.handles[MessageKind::FontChange] = 0;
    f.platform.send(f.window.windowHandle(), messageOf(MessageKind::FontChange));
    QCOMPARE(f.journal.count("ReloadSystemFonts"), 1);
}

void EngineHostWindowTest::childFollowsClientArea()
{
    Fixture f;
    QVERIFY(f.create());
    const WindowId view = f.window.childContent();
    QVERIFY(view);
    QCOMPARE(f.platform.windows.at(view).parent, f.window.windowHandle());
    QCOMPARE(f.platform.windows.at(view).rect, (Rect{0, 0, 1200, 800}));
    // The resize goes through the platform, past the window object, so the view can follow only if
    // the window reacts to the change. Windows here have no frame, so the client area equals the
    // outer size.
    f.platform.resizeWindow(f.window.windowHandle(), Size{1600, 900});
    QCOMPARE(f.platform.windows.at(view).rect, (Rect{0, 0, 1600, 900}));
}

void EngineHostWindowTest::theme_data()
{
    QTest::addColumn<int>("value");   // -1: absent
    QTest::addColumn<QString>("titleBar");
    QTest::newRow("value absent: title bar untouched") << -1 << QString();
    QTest::newRow("0: dark") << 0 << QStringLiteral("DarkTitleBar on");
    QTest::newRow("1: light") << 1 << QStringLiteral("DarkTitleBar off");
    QTest::newRow("any other non-zero: light") << 7 << QStringLiteral("DarkTitleBar off");
}

void EngineHostWindowTest::theme()
{
    QFETCH(int, value);
    QFETCH(QString, titleBar);

    Fixture f;
    // Has to be set before creation, because the title bar is coloured while the window is being
    // created, before any pump.
    if (value >= 0)
        f.platform.lightTheme = std::uint32_t(value);
    QVERIFY(f.create());
    QCOMPARE(f.journal.count("DarkTitleBar"), titleBar.isEmpty() ? 0 : 1);
    if (!titleBar.isEmpty())
        QCOMPARE(QString::fromStdString(f.journal.lines[std::size_t(f.journal.indexOf("DarkTitleBar"))]), titleBar);

    // The user switches to dark mode while the program runs.
    f.platform.lightTheme = 0u;
    // Changing the setting alone does nothing; the window reads it again when this message
    // arrives. The title bar call must also be the last thing the message causes.
    f.platform.send(f.window.windowHandle(), messageOf(MessageKind::ColorizationChanged));
    QCOMPARE(QString::fromStdString(f.journal.lines.back()), QStringLiteral("DarkTitleBar on"));
}

void EngineHostWindowTest::closingShutsEngineDownBeforeQuit()
{
    // Each round gets a fresh fixture, so the counts of one below are per closing. The order is
    // compared only when quitting, since the other round posts no quit message.
    for (bool quit : {false, true}) {
        Fixture f;
        QVERIFY(f.create());
        f.window.setQuitWhenClosed(quit);
        f.platform.pump();
        f.platform.closeAll();
        QVERIFY(!f.window.windowHandle());
        QVERIFY(!f.window.viewController());
        QCOMPARE(f.journal.count("DestroyWindow"), 1);
        QCOMPARE(f.journal.count("DestroyViewController"), 1);
        QCOMPARE(f.platform.quitPosted, quit);
        if (quit)
            QVERIFY(f.journal.indexOf("DestroyViewController") < f.journal.indexOf("PostQuitMessage"));
    }
}

void EngineHostWindowTest::showReportsVisibility()
{
    Fixture f;
    QVERIFY(f.create());
    // The system call says "was not visible"; the window is visible now.
    QVERIFY(f.window.showWindow());
    QVERIFY(f.window.showWindow());
    // Without a window there is nothing to show, and the call reports false instead of visible.
    f.window.destroyWindow();
    QVERIFY(!f.window.showWindow());
}

void EngineHostWindowTest::classRegisteredWhileAnyWindowLives()
{
    Journal journal;
    RecordingPlatform platform(journal);
    FakeEngineLibrary engine(journal, platform);
    {
        // The nested scopes fix the order of destruction. The second window object goes first and
        // must leave the class registered, because the first still uses it; only when the first
        // goes as well may the class be removed.
        EngineHostWindow first(platform, engine, recordingPlugins(journal), {});
        {
            EngineHostWindow second(platform, engine, recordingPlugins(journal), {});
            QVERIFY(first.createWindow(u"one", Point{0, 0}, Size{100, 100}));
            QVERIFY(second.createWindow(u"two", Point{0, 0}, Size{100, 100}));
            QCOMPARE(journal.count("RegisterClass"), 1);
            // Creating again replaces the window rather than adding one.
            QVERIFY(second.createWindow(u"two again", Point{0, 0}, Size{100, 100}));
            QCOMPARE(platform.windows.size(), std::size_t(4));   // two windows, two views
        }
        QCOMPARE(journal.count("UnregisterClass"), 0);
    }
    // Tear-down may try to unregister more than once, so the count has only a lower bound. The
    // journal's last line shows that the final attempt comes after everything else.
    QVERIFY(journal.count("UnregisterClass") >= 1);
    QCOMPARE(journal.lines.back(), std::string("UnregisterClass VeltoControllerWindow"));
    QVERIFY(platform.windows.empty());
}

// An application object without a GUI is enough, since windows exist only as entries in the
// recording platform. The tests need no display.
QTEST_GUILESS_MAIN(EngineHostWindowTest)
#include "tst_engine_host_window.moc"
