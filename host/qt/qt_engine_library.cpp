/*
 * Adapts the Qt engine to the host's interfaces: createViewController builds an engine, gives it a
 * view, runs it and hands it to a controller that exposes both as a HostEngine and a window id.
 * Text is UTF-8 on the host side and QString on the engine side, converted at this border. The
 * controller owns the engine, while the host engine and the plugin registrars keep plain pointers
 * that are good only as long as it lives. The plugin list at the end relies on the registrar
 * wrappers made here to get back to the engine's own registrars.
 */
#include "host/qt/qt_engine_library.h"

#include "engine/engine.h"
#include "host/qt/qt_window_ids.h"
#include "plugins/discovery/discovery_plugin.h"
#include "plugins/share/share_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "plugins/window_size/window_size_plugin.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <map>

namespace velto::host {
namespace {

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string toStd(const QString& s) { return s.toUtf8().toStdString(); }

class QtHostEngine : public HostEngine {
public:
    explicit QtHostEngine(engine::Engine* engine)
        : m_engine(engine)
    {
    }

    void reloadSystemFonts() override { m_engine->reloadSystemFonts(); }
    void setNextFrameCallback(std::function<void()> action) override
    {
        m_engine->setNextFrameCallback(std::move(action));
    }
    PluginRegistrar* registrar(const std::string& registrarName) override
    {
        // operator[] leaves an empty slot for a new name, which is filled once; asking again for
        // the same name gives the same wrapper. The wrapper is held by pointer, so its address
        // stays valid as the map grows.
        auto& slot = m_registrars[registrarName];
        if (!slot)
            slot = std::make_unique<QtPluginRegistrar>(m_engine->registrar(fromUtf8(registrarName)));
        return slot.get();
    }

private:
    engine::Engine* m_engine;
    std::map<std::string, std::unique_ptr<QtPluginRegistrar>> m_registrars;
};

class QtViewController : public ViewController {
public:
    explicit QtViewController(std::unique_ptr<engine::Engine> engine)
        : m_engine(std::move(engine))
        , m_host(m_engine.get())
    {
    }
    ~QtViewController() override
    {
        // The engine takes its view with it.
        m_engine.reset();
    }

    HostEngine* engine() override { return &m_host; }
    WindowId view() override { return windowIdFor(m_engine->view()); }

    // The Qt engine sees its events through its own widgets.
    std::optional<std::intptr_t> handleTopLevelWindowMessage(WindowId, Message&) override { return std::nullopt; }

    void forceRedraw() override
    {
        engine::View* view = m_engine->view();
        if (!view)
            return;
        if (view->isVisible()) {
            m_engine->forceRedraw();
            return;
        }
        // A hidden widget never paints, yet the window waits for a first
        // frame before it shows itself: draw one off screen. One pixel of it
        // is enough to lay the view out and to tell the engine that it drew;
        // the whole of it would be painted twice before the user sees it.
        QPointer<engine::View> target(view);
        // The frame is drawn on a later turn of the event loop, not inside this call. With the
        // view as the timer's context, Qt drops the call if the view is deleted first.
        QTimer::singleShot(0, view, [target] {
            if (!target)
                return;
            QImage frame(1, 1, QImage::Format_ARGB32_Premultiplied);
            target->render(&frame, QPoint(), QRegion(0, 0, 1, 1));
        });
    }

private:
    // Declared before m_host, which is built from this pointer in the constructor.
    std::unique_ptr<engine::Engine> m_engine;
    QtHostEngine m_host;
};

} // namespace

EngineProject QtEngineLibrary::projectFromDataFolder(const std::string& dataFolder)
{
    const engine::Project p = engine::Project::fromDataFolder(fromUtf8(dataFolder));
    return EngineProject{toStd(p.assetsPath), toStd(p.icuDataPath), toStd(p.appModulePath), {}};
}

std::unique_ptr<ViewController> QtEngineLibrary::createViewController(int width, int height,
                                                                      const EngineProject& project)
{
    engine::Project p;
    p.assetsPath = fromUtf8(project.assetsPath);
    p.icuDataPath = fromUtf8(project.icuDataPath);
    p.appModulePath = fromUtf8(project.appModulePath);
    for (const std::string& argument : project.entryArguments)
        p.entryArguments << fromUtf8(argument);

    QString error;
    auto engine = engine::Engine::create(p, &error);
    if (!engine) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    // The view has to exist before run, and the controller later reads it back from the engine. If
    // run fails, returning drops the engine.
    engine->createView(QSize(width, height));
    if (!engine->run(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    return std::make_unique<QtViewController>(std::move(engine));
}

unsigned QtEngineLibrary::dpiForMonitor(MonitorId monitor)
{
    // Monitor ids count from 1 and the engine's index from 0, so id 1 asks for screen 0. An answer
    // that is not finite or lies outside 1 to 4800 becomes 96, which also keeps the rounding
    // within an unsigned.
    const double dpi = engine::Engine::dpiForMonitor(int(monitor) - 1);
    if (!std::isfinite(dpi) || dpi < 1.0 || dpi > 4800.0)
        return 96;
    return static_cast<unsigned>(std::lround(dpi));
}

void QtEngineLibrary::resyncOutputStreams() { engine::Engine::resyncOutputStreams(); }

PluginLibraries qtPluginLibraries()
{
    // The cast is unchecked: these entries may be called only with a registrar that came from
    // QtHostEngine::registrar.
    auto native = [](PluginRegistrar& r) { return static_cast<QtPluginRegistrar&>(r).native(); };
    return PluginLibraries{
        {"discovery", [native](PluginRegistrar& r) { plugins::registerDiscoveryPlugin(native(r)); }},
        {"share", [native](PluginRegistrar& r) { plugins::registerSharePlugin(native(r)); }},
        {"url_launcher", [native](PluginRegistrar& r) { plugins::registerUrlLauncherPlugin(native(r)); }},
        {"window_size", [native](PluginRegistrar& r) { plugins::registerWindowSizePlugin(native(r)); }},
    };
}

} // namespace velto::host
