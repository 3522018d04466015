// The real application module, loaded by the engine the way the host does it.
#include "engine/application.h"
#include "engine/engine.h"
#include "plugins/window_size/window_size_plugin.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace velto::engine;

class AppModuleTest : public QObject {
    Q_OBJECT
private slots:
    void entrySetsTitleThroughChannel();
    void programRunsFromAnyWorkingFolder();
};

void AppModuleTest::entrySetsTitleThroughChannel()
{
    const QString out = qEnvironmentVariable("VELTO_TEST_OUT");
    Project project = Project::fromDataFolder(out + QStringLiteral("/data"));
    QString error;
    auto engine = Engine::create(project, &error);
    QVERIFY2(engine, qPrintable(error));

    QWidget window;
    window.setWindowTitle(QStringLiteral("untitled"));
    velto::plugins::registerWindowSizePlugin(engine->registrar(QStringLiteral("window_size")), &window);
    engine->createView(QSize(1200, 800), &window);
    QVERIFY2(engine->run(&error), qPrintable(error));

    // The request is not awaited: the entry has returned before it lands.
    QCOMPARE(window.windowTitle(), QStringLiteral("untitled"));
    QTRY_COMPARE(window.windowTitle(), QStringLiteral("VELTO Controller"));
    QVERIFY(engine->view()->root());
}

void AppModuleTest::programRunsFromAnyWorkingFolder()
{
    // Started from a folder holding its own data/app.so, the program still
    // runs its own module and keeps running.
    QTemporaryDir cwd;
    QDir(cwd.path()).mkpath(QStringLiteral("data"));
    QFile planted(cwd.path() + QStringLiteral("/data/app.so"));
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("not a module");
    planted.close();

    QProcess program;
    program.setWorkingDirectory(cwd.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(qEnvironmentVariable("VELTO_TEST_OUT") + QStringLiteral("/VELTO_Controller"), {});
    QVERIFY(program.waitForStarted());
    QVERIFY2(!program.waitForFinished(1500), program.readAll().constData());
    program.kill();
    program.waitForFinished();
    const QByteArray output = program.readAll();
    QVERIFY2(!output.contains("Uncaught"), output.constData());
    QVERIFY2(!output.contains("cannot load"), output.constData());
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    AppModuleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_module.moc"
