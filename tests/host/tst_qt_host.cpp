// The host logic on the Qt platform layer around the real engine and the
// real application module: the program as it runs on Linux.
#include "engine/application.h"
#include "engine/engine.h"
#include "host/engine_host_window.h"
#include "host/qt/qt_engine_library.h"
#include "host/qt/qt_platform.h"
#include "host/qt/qt_window_ids.h"

#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <vector>

using namespace velto::host;

namespace {

EngineProject builtProject(QtEngineLibrary& engine)
{
    // The module the build made; the test executable lives elsewhere.
    return engine.projectFromDataFolder(qEnvironmentVariable("VELTO_TEST_OUT").toStdString() + "/data");
}

// Every widget of `window` that paints while the window is still hidden.
class HiddenPaints final : public QObject {
public:
    explicit HiddenPaints(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~HiddenPaints() override { qApp->removeEventFilter(this); }
    std::vector<QPointer<QWidget>> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
        if (widget && m_window && widget->window() == m_window && !m_window->isVisible())
            painted.emplace_back(widget);
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

class QtHostTest : public QObject {
    Q_OBJECT
private slots:
    void opensAtLogicalSizeHostingTheApplication();
    void closingEndsTheLoopAfterTheEngine();
    void contentPaintsOnlyOnceShown();
};

void QtHostTest::opensAtLogicalSizeHostingTheApplication()
{
    QtPlatform platform;
    QtEngineLibrary engine;
    EngineHostWindow window(platform, engine, qtPluginLibraries(), builtProject(engine));
    QVERIFY(window.createWindow(u"VELTO Controller", Point{10, 10}, Size{1200, 800}));

    QWidget* top = widgetFor(window.windowHandle());
    QVERIFY(top);
    QVERIFY(!top->isVisible());   // hidden until the application has drawn
    QTRY_VERIFY(top->isVisible());

    const unsigned dpi = platform.dpiForWindow(window.windowHandle());
    const QSize logical(scaleForDpi(1200, dpi), scaleForDpi(800, dpi));
    QTRY_COMPARE(top->size(), logical);
    QCOMPARE(top->minimumSize(), logical);
    QTRY_COMPARE(top->windowTitle(), QStringLiteral("VELTO Controller"));

    // The engine's view fills the window and holds the application's root.
    QWidget* view = widgetFor(window.viewController()->view());
    QVERIFY(view);
    QCOMPARE(view->parentWidget(), top);
    QCOMPARE(view->geometry(), top->rect());
    QVERIFY(static_cast<velto::engine::View*>(view)->root());

    // No smaller than the initial size; larger is fine and the view follows.
    top->resize(400, 300);
    QCOMPARE(top->size(), logical);
    top->resize(logical + QSize(200, 100));
    QTRY_COMPARE(view->size(), logical + QSize(200, 100));
}

void QtHostTest::closingEndsTheLoopAfterTheEngine()
{
    QtPlatform platform;
    QtEngineLibrary engine;
    EngineHostWindow window(platform, engine, qtPluginLibraries(), builtProject(engine));
    QVERIFY(window.createWindow(u"VELTO Controller", Point{10, 10}, Size{1200, 800}));
    window.setQuitWhenClosed(true);
    QWidget* top = widgetFor(window.windowHandle());
    QTRY_VERIFY(top->isVisible());

    QTimer::singleShot(0, top, [top] { top->close(); });
    QCOMPARE(platform.runMessageLoop(), 0);
    // Nothing runs between the loop's end and here: the engine went first.
    QVERIFY(!window.windowHandle());
    QVERIFY(!window.viewController());
}

// The window waits for a frame of the view before it shows. That frame is
// drawn off screen; the application's content is painted for the user, not
// twice, once for nobody.
void QtHostTest::contentPaintsOnlyOnceShown()
{
    QtPlatform platform;
    QtEngineLibrary engine;
    EngineHostWindow window(platform, engine, qtPluginLibraries(), builtProject(engine));
    QVERIFY(window.createWindow(u"VELTO Controller", Point{10, 10}, Size{1200, 800}));
    QWidget* top = widgetFor(window.windowHandle());
    QVERIFY(top);
    QVERIFY(!top->isVisible());
    HiddenPaints hidden(top);
    QTRY_VERIFY(top->isVisible());

    QWidget* view = widgetFor(window.viewController()->view());
    QVERIFY(view);
    QVERIFY(!hidden.painted.empty());  // the frame the window waited for
    for (const QPointer<QWidget>& widget : hidden.painted) {
        QVERIFY(widget);
        const QRect inView(widget->mapTo(view, QPoint()), widget->size());
        QVERIFY2(inView.contains(0, 0), widget->metaObject()->className());
    }
}

int main(int argc, char** argv)
{
    velto::engine::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QtHostTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qt_host.moc"
