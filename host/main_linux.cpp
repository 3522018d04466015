// Minimal host for Linux: one window, the engine on "data", the plugins.
#include "engine/application.h"
#include "engine/engine.h"
#include "plugins/window_size/window_size_plugin.h"

#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    velto::engine::Application app(argc, argv);

    const QStringList args = app.arguments().mid(1);
    const auto project = velto::engine::Project::fromDataFolder(QStringLiteral("data"), args);

    QWidget window;
    window.setWindowTitle(QStringLiteral("VELTO Controller"));
    window.move(10, 10);
    window.resize(1200, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);

    QString error;
    auto engine = velto::engine::Engine::create(project, &error);
    if (!engine) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    layout->addWidget(engine->createView(window.size(), &window));
    velto::plugins::registerWindowSizePlugin(engine->registrar(QStringLiteral("window_size")), &window);

    if (!engine->run(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    window.show();
    const int code = app.exec();
    engine.reset();
    return code;
}
