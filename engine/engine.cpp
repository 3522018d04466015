/*
 * Checks a project, loads its application module by exact path and runs the entry with this engine
 * published as the current one, then schedules work around the frames its view paints. A paint
 * reaches frameDone(), which moves both callback queues into one queued call, so they run on a
 * later turn of the event loop. If no paint comes first, a zero timer drains the post-frame queue
 * alone. Callbacks go through guarded(), so one that throws does not stop those after it.
 */
#include "engine/engine.h"

#include "engine/error_guard.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>
#include <iostream>
#include <utility>

namespace velto::engine {
namespace {

// Set by run(), and cleared only by the destructor of the engine it points to, so destroying
// another engine leaves it alone.
Engine* g_current = nullptr;

} // namespace

View::View(Engine* engine, QSize size, QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(size);
}

void View::setRoot(QWidget* root)
{
    // Deleted from the event loop rather than here, so a root can be replaced from inside one of
    // its own event handlers.
    if (m_root)
        m_root->deleteLater();
    m_root = root;
    if (root)
        layout()->addWidget(root);
}

void View::paintEvent(QPaintEvent*)
{
    // The flag is set before the signal, so a slot that causes another paint cannot make it fire
    // twice.
    if (!m_framed) {
        m_framed = true;
        emit firstFrame();
    }
    if (m_engine)
        m_engine->frameDone();
}

Messenger* PluginRegistrar::messenger() const { return m_engine->messenger(); }
View* PluginRegistrar::view() const { return m_engine->view(); }
MethodChannel PluginRegistrar::channel(const QString& channelName) const
{
    return MethodChannel(m_engine->messenger(), channelName, Messenger::Side::Host);
}

Engine::Engine(Project project)
    : m_project(std::move(project))
{
    // No frame may come at all (hidden, minimised): the work then runs once
    // the events already queued are served.
    m_postFrameFallback.setSingleShot(true);
    m_postFrameFallback.setInterval(0);
    QObject::connect(&m_postFrameFallback, &QTimer::timeout, this, &Engine::runPostFrameCallbacks);
}

Engine::~Engine()
{
    if (g_current == this)
        g_current = nullptr;
    // If a parent widget has already deleted the view, the QPointer is null and this does nothing.
    delete m_view.data();
    // The module is left loaded: objects it made may still run destructors.
}

std::unique_ptr<Engine> Engine::create(const Project& project, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<Engine>();
    };
    const QFileInfo module(project.appModulePath);
    if (!module.isAbsolute())
        return fail(QStringLiteral("application module path is not absolute: %1").arg(project.appModulePath));
    if (!module.isFile())
        return fail(QStringLiteral("application module not found: %1").arg(project.appModulePath));
    // Qt takes its Unicode data from the system's ICU, so the data file is
    // optional here; a path that names something other than a file is not.
    const QFileInfo icu(project.icuDataPath);
    if (icu.exists() && !icu.isFile())
        return fail(QStringLiteral("ICU data path is not a file: %1").arg(project.icuDataPath));
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<Engine>(new Engine(project));
}

Engine* Engine::current() { return g_current; }

View* Engine::createView(QSize size, QWidget* parent)
{
    // While a view exists, its size and parent stay as they are and the arguments are ignored.
    // Once it is destroyed, the next call makes a new one.
    if (!m_view)
        m_view = new View(this, size, parent);
    return m_view;
}

bool Engine::run(QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Exactly the file named: no search path, no name variations.
    m_module.setFileName(m_project.appModulePath);
    // A symbol that cannot be resolved fails the load here, with an error text, instead of at its
    // first use.
    m_module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!m_module.load())
        return fail(QStringLiteral("cannot load %1: %2").arg(m_project.appModulePath, m_module.errorString()));
    // Both paths are compared with symbolic links resolved, so a link to the module still matches
    // itself.
    if (QFileInfo(m_module.fileName()).canonicalFilePath() != QFileInfo(m_project.appModulePath).canonicalFilePath())
        return fail(QStringLiteral("loaded module is not %1").arg(m_project.appModulePath));
    using Entry = void (*)();
    auto entry = reinterpret_cast<Entry>(m_module.resolve(kEntrySymbol));
    if (!entry)
        return fail(QStringLiteral("%1 has no entry %2").arg(m_project.appModulePath, QLatin1String(kEntrySymbol)));
    // Must come before the entry, which may look for its engine through current().
    g_current = this;
    // An exception from the entry becomes a zone error and run() still returns true: true means
    // the entry was called, not that it succeeded.
    guarded([&] { entry(); });
    return true;
}

PluginRegistrar* Engine::registrar(const QString& pluginName)
{
    // The first request inserts an empty slot. The registrar lives on the heap, so the pointer
    // returned stays valid when the hash grows, for as long as the engine lives.
    auto& slot = m_registrars[pluginName];
    if (!slot)
        slot = std::make_shared<PluginRegistrar>(this, pluginName);
    return slot.get();
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame.push_back(std::move(callback));
    if (m_view)
        m_view->update();
}

void Engine::addPostFrameCallback(std::function<void()> callback)
{
    m_postFrame.push_back(std::move(callback));
    if (!m_postFrameFallback.isActive())
        m_postFrameFallback.start();
}

void Engine::runPostFrameCallbacks()
{
    m_postFrameFallback.stop();
    // A callback that adds another appends to the emptied member, not to the list being walked, so
    // the new one waits for the next batch.
    auto callbacks = std::exchange(m_postFrame, {});
    for (const auto& cb : callbacks)
        guarded(cb);
}

void Engine::frameDone()
{
    if (m_nextFrame.empty() && m_postFrame.empty())
        return;
    auto callbacks = std::exchange(m_nextFrame, {});
    // Next-frame callbacks go first, each group in the order added: with A and B waiting for the
    // next frame and C post-frame, the queued call runs A, B, C.
    for (auto& cb : m_postFrame)
        callbacks.push_back(std::move(cb));
    m_postFrame.clear();
    m_postFrameFallback.stop();
    // After the frame, not inside its paint.
    QMetaObject::invokeMethod(this, [callbacks = std::move(callbacks)]() {
        for (const auto& cb : callbacks)
            guarded(cb);
    }, Qt::QueuedConnection);
}

void Engine::forceRedraw()
{
    if (m_view)
        m_view->update();
}

void Engine::reloadSystemFonts()
{
    // Qt picks up new system fonts itself; relaying out the view shows them.
    if (m_view) {
        m_view->updateGeometry();
        m_view->update();
    }
}

double Engine::dpiForMonitor(int screenIndex)
{
    const auto screens = QGuiApplication::screens();
    // With two screens, index 2 or -1 gets the fixed 96.
    if (screenIndex < 0 || screenIndex >= screens.size())
        return 96.0;
    return screens.at(screenIndex)->logicalDotsPerInch();
}

void Engine::resyncOutputStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
}

} // namespace velto::engine
