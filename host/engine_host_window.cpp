/*
 * Runs the engine's view inside a top-level window from creation to tear-down. onCreated builds
 * the controller and leaves showing the window to a frame callback; handleMessage then answers the
 * size limit itself, offers other messages to the engine and gives the rest to the base window.
 * m_viewController links these steps: it is null before onCreated and after onDestroying, so the
 * message path tests it first.
 */
#include "host/engine_host_window.h"

#include "host/platform.h"

namespace velto::host {

EngineHostWindow::EngineHostWindow(Platform& platform, EngineLibrary& engineLibrary, PluginLibraries plugins,
                                   EngineProject project)
    : Win32Window(platform, engineLibrary)
    , m_plugins(std::move(plugins))
    , m_project(std::move(project))
{
}

EngineHostWindow::~EngineHostWindow()
{
    m_viewController.reset();
}

bool EngineHostWindow::onCreated()
{
    if (!Win32Window::onCreated())
        return false;

    const Rect client = clientRect();
    m_viewController = engineLibrary().createViewController(client.width(), client.height(), m_project);
    // A controller can come back without an engine or a view, and both are used unchecked below.
    if (!m_viewController || !m_viewController->engine() || !m_viewController->view())
        return false;

    registerPlugins(*m_viewController->engine());
    attachContent(m_viewController->view());
    // Hidden until the application has drawn, so the user never sees an
    // empty frame.
    m_viewController->engine()->setNextFrameCallback([this] { showWindow(); });
    // A frame finished before the callback was set would not run it; asking for another keeps the
    // window from staying hidden.
    m_viewController->forceRedraw();
    return true;
}

void EngineHostWindow::registerPlugins(HostEngine& engine)
{
    for (const PluginLibrary* plugin : {&m_plugins.discovery, &m_plugins.sharing, &m_plugins.urlLauncher,
                                        &m_plugins.windowSize}) {
        if (!plugin->registerWith)
            continue;
        // A plugin without an entry or a registrar is skipped, and the others still register.
        if (PluginRegistrar* registrar = engine.registrar(plugin->registrarName))
            plugin->registerWith(*registrar);
    }
}

std::intptr_t EngineHostWindow::handleMessage(WindowId window, Message& message)
{
    if (message.kind == MessageKind::GetMinMaxInfo) {
        const unsigned dpi = platform().dpiForWindow(window);
        // With 96 DPI as 100 %, a window at 144 DPI gets a minimum of 1800 × 1200 pixels.
        if (message.minTrackSize)
            *message.minTrackSize = Size{scaleForDpi(kMinimumSize.width, dpi), scaleForDpi(kMinimumSize.height, dpi)};
        return 0;
    }
    if (m_viewController) {
        if (const auto result = m_viewController->handleTopLevelWindowMessage(window, message))
            return *result;
    }
    // Reached only when the engine left the message unhandled; the base window still gets it
    // afterwards.
    if (message.kind == MessageKind::FontChange && m_viewController) {
        if (HostEngine* engine = m_viewController->engine())
            engine->reloadSystemFonts();
    }
    return Win32Window::handleMessage(window, message);
}

void EngineHostWindow::onDestroying()
{
    if (m_viewController) {
        // Cleared before the controller goes, so nothing it triggers while
        // shutting down finds a half-destroyed controller here.
        auto controller = std::move(m_viewController);
        controller.reset();
    }
}

} // namespace velto::host
