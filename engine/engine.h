#pragma once

#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "engine/project.h"

#include <QHash>
#include <QLibrary>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace velto::engine {

class Engine;

// The surface the application draws into. It reports its first frame and
// runs next-frame callbacks after each paint.
class View : public QWidget {
    Q_OBJECT
public:
    View(Engine* engine, QSize size, QWidget* parent = nullptr);

    Engine* engine() const { return m_engine; }
    // The application's root, laid out to fill the view.
    void setRoot(QWidget* root);
    QWidget* root() const { return m_root; }

signals:
    void firstFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Engine* m_engine;
    QPointer<QWidget> m_root;
    bool m_framed = false;
};

// What a plugin gets from the engine: its channels and the view.
class PluginRegistrar {
public:
    PluginRegistrar(Engine* engine, QString name)
        : m_engine(engine)
        , m_name(std::move(name))
    {
    }
    const QString& name() const { return m_name; }
    Messenger* messenger() const;
    View* view() const;
    // A channel as the plugin's side sees it.
    MethodChannel channel(const QString& channelName) const;

private:
    Engine* m_engine;
    QString m_name;
};

class Engine : public QObject {
    Q_OBJECT
public:
    ~Engine() override;

    // Checks the project and makes an engine for it. The module is not loaded
    // yet. On failure returns null and says why in `error`.
    static std::unique_ptr<Engine> create(const Project& project, QString* error = nullptr);

    // The engine whose module is running, for the application's side.
    static Engine* current();

    const Project& project() const { return m_project; }
    Messenger* messenger() { return &m_messenger; }

    View* createView(QSize size, QWidget* parent = nullptr);
    View* view() const { return m_view; }

    // Loads the application module by its absolute path and runs its entry.
    bool run(QString* error = nullptr);

    PluginRegistrar* registrar(const QString& pluginName);

    // The application's side of a channel.
    MethodChannel appChannel(const QString& name) { return MethodChannel(&m_messenger, name, Messenger::Side::App); }

    // Runs `callback` once after the next frame and asks for that frame.
    void setNextFrameCallback(std::function<void()> callback);
    // Runs `callback` once after the next frame that is drawn anyway, or on a
    // zero timer when none comes first (a hidden or minimised view is never
    // painted). Asks for no frame.
    void addPostFrameCallback(std::function<void()> callback);
    // Post-frame callbacks waiting to run.
    int pendingPostFrameCallbacks() const { return int(m_postFrame.size()); }
    void forceRedraw();
    void reloadSystemFonts();
    // Library-wide: the host asks before any engine exists.
    static double dpiForMonitor(int screenIndex);
    static void resyncOutputStreams();

    // Called by the view after each paint.
    void frameDone();

    static constexpr const char* kEntrySymbol = "velto_app_main";

private:
    explicit Engine(Project project);
    void runPostFrameCallbacks();

    Project m_project;
    Messenger m_messenger;
    QPointer<View> m_view;
    QLibrary m_module;
    QHash<QString, std::shared_ptr<PluginRegistrar>> m_registrars;
    std::vector<std::function<void()>> m_nextFrame;
    std::vector<std::function<void()>> m_postFrame;
    QTimer m_postFrameFallback;
};

} // namespace velto::engine
