// The native sides of the window-size, sharing and URL-launching plugins,
// called from the application's side of their channels.
#include "engine/application.h"
#include "engine/engine.h"
#include "plugins/share/share_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "plugins/window_size/window_size_plugin.h"

#include <QCborMap>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>
#include <QUrl>

using namespace velto::engine;

namespace {

// Stands in for the desktop: records what would have been opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by name through Qt's meta-object system, which is why it has to be a slot with
    // exactly one QUrl parameter. Renaming it means changing the string given to setUrlHandler as
    // well.
    void open(const QUrl& url) { opened << url; }
};

// Each test gets an engine of its own, so plugins registered in one do not answer in another. The
// data folder is found through an environment variable that has to be set before the run.
std::unique_ptr<Engine> makeEngine()
{
    // The module is never run here; the engine only needs one to exist.
    return Engine::create(Project::fromDataFolder(qEnvironmentVariable("VELTO_TEST_OUT") + QStringLiteral("/data")));
}

// The reply comes through a callback, so the result stays empty until the event loop has delivered
// it. An empty optional therefore means "no answer yet", which differs from an answer that is an
// error.
MethodResult callAndWait(Engine& engine, const QString& channel, const QString& method, const QCborValue& args)
{
    std::optional<MethodResult> result;
    engine.appChannel(channel).invokeMethod(method, args, [&](const MethodResult& r) { result = r; });
    // Runs the event loop for up to two seconds; simply blocking would keep the reply from
    // arriving. A missing reply becomes an error with its own code, so the caller's comparison
    // fails by name instead of hanging.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 2000))
        return MethodResult::error(QStringLiteral("timeout"));
    return *result;
}

} // namespace

Q_DECLARE_METATYPE(QCborValue)

class PluginsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void urlLauncher_data();
    void urlLauncher();
    void shareCopiesText();
    void windowTitleGoesToViewsWindow();

private:
    // A member, because Qt keeps only a pointer to it while the handlers are set, which is from
    // the first test to the last.
    UrlCatcher m_catcher;
};

// The refused schemes are caught as well. If the plugin let one through, it would turn up in the
// list and fail the test instead of reaching the desktop.
void PluginsTest::initTestCase()
{
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "ftp"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_catcher, "open");
}

// The handlers belong to the process, not to this object, and must be gone before the catcher they
// point to is destroyed.
void PluginsTest::cleanupTestCase()
{
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "ftp"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// The two methods refuse differently: for a refused address canLaunch succeeds with the value
// false, while launch fails with an error code. Only http, https and mailto get through, and the
// scheme alone is not enough, as the https row without a host shows.
void PluginsTest::urlLauncher_data()
{
    QTest::addColumn<QCborValue>("url");
    QTest::addColumn<bool>("launchable");
    QTest::addColumn<QString>("error");   // of "launch"

    QTest::newRow("https opens") << QCborValue(QStringLiteral("https://example.com/manual")) << true << QString();
    QTest::newRow("http opens") << QCborValue(QStringLiteral("http://velto.local/")) << true << QString();
    QTest::newRow("mailto opens") << QCborValue(QStringLiteral("mailto:support@example.com")) << true << QString();
    QTest::newRow("file refused") << QCborValue(QStringLiteral("file:///etc/passwd")) << false
                                  << QStringLiteral("unsupported_url");
    QTest::newRow("javascript refused") << QCborValue(QStringLiteral("javascript:alert(1)")) << false
                                        << QStringLiteral("unsupported_url");
    QTest::newRow("ftp refused") << QCborValue(QStringLiteral("ftp://example.com/f")) << false
                                 << QStringLiteral("unsupported_url");
    QTest::newRow("https without host refused") << QCborValue(QStringLiteral("https:///path")) << false
                                                << QStringLiteral("unsupported_url");
    QTest::newRow("relative path refused") << QCborValue(QStringLiteral("/usr/bin/xterm")) << false
                                           << QStringLiteral("unsupported_url");
    // An argument of the wrong type has its own code, apart from a well-formed string whose
    // address is not allowed.
    QTest::newRow("not a string") << QCborValue(42) << false << QStringLiteral("bad_args");
}

void PluginsTest::urlLauncher()
{
    QFETCH(QCborValue, url);
    QFETCH(bool, launchable);
    QFETCH(QString, error);

    auto engine = makeEngine();
    QVERIFY(engine);
    velto::plugins::registerUrlLauncherPlugin(engine->registrar(QStringLiteral("url_launcher")));
    // The catcher is shared by all rows; an address left from the row before would break both the
    // exact comparison and the check for none.
    m_catcher.opened.clear();

    const MethodResult can = callAndWait(*engine, velto::plugins::kUrlLauncherChannel, QStringLiteral("canLaunch"), url);
    // For an argument that is not a string, only the answer of launch is checked.
    if (url.isString()) {
        QVERIFY(can.ok());
        QCOMPARE(can.value.toBool(), launchable);
    }
    const MethodResult launch = callAndWait(*engine, velto::plugins::kUrlLauncherChannel, QStringLiteral("launch"), url);
    QCOMPARE(launch.ok(), launchable);
    QCOMPARE(launch.errorCode, error);
    if (launchable)
        QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(url.toString())});
    else
        QVERIFY(m_catcher.opened.isEmpty());
}

void PluginsTest::shareCopiesText()
{
    auto engine = makeEngine();
    QVERIFY(engine);
    velto::plugins::registerSharePlugin(engine->registrar(QStringLiteral("share")));
    // A known starting text makes sure that the text found later was put there by the plugin.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    QCborMap args;
    args.insert(QStringLiteral("text"), QStringLiteral("/send/1/shape/pos/x 0.25"));
    QVERIFY(callAndWait(*engine, velto::plugins::kShareChannel, QStringLiteral("share"), args).ok());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/send/1/shape/pos/x 0.25"));

    // A refused call must leave the clipboard as it was, so the earlier text is compared once
    // more.
    const MethodResult missing = callAndWait(*engine, velto::plugins::kShareChannel, QStringLiteral("share"), QCborMap());
    QCOMPARE(missing.errorCode, QStringLiteral("bad_args"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/send/1/shape/pos/x 0.25"));
    // An unknown method is told apart from a failed one by the kind of the result, not by an error
    // code.
    QCOMPARE(callAndWait(*engine, velto::plugins::kShareChannel, QStringLiteral("other"), {}).kind,
             MethodResult::Kind::NotImplemented);
}

void PluginsTest::windowTitleGoesToViewsWindow()
{
    // Registered before the view has its window, as the host does it.
    auto engine = makeEngine();
    QVERIFY(engine);
    velto::plugins::registerWindowSizePlugin(engine->registrar(QStringLiteral("window_size")));
    // The plugin is already registered at this point, so it cannot have kept a window from then;
    // it has to find the view's window when the call comes in.
    View* view = engine->createView(QSize(100, 100));
    // Declared after the engine, so it is destroyed first and, as the parent, takes the view with
    // it while the engine still exists.
    QWidget top;
    view->setParent(&top);

    QVERIFY(callAndWait(*engine, velto::plugins::kWindowSizeChannel, QStringLiteral("setWindowTitle"),
                        QStringLiteral("VELTO Controller"))
                .ok());
    QCOMPARE(top.windowTitle(), QStringLiteral("VELTO Controller"));
    // The title has to be a string: the number 5 is refused, not converted to text.
    QCOMPARE(callAndWait(*engine, velto::plugins::kWindowSizeChannel, QStringLiteral("setWindowTitle"), 5).errorCode,
             QStringLiteral("bad_args"));
}

int main(int argc, char** argv)
{
    // The tests use the clipboard and a widget, which need a GUI application object, so it is
    // created before the test object and outlives it.
    Application app(argc, argv);
    PluginsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_plugins.moc"
