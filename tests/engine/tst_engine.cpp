/*
 * Checks how an engine finds and starts its application module, and how calls cross between the
 * two sides of a channel. The start-up tests build a Project, hand it to Engine::create and read
 * the outcome from an error string or an environment variable. The channel tests need no engine:
 * two MethodChannels with one name and opposite sides share a Messenger, and the event loop must
 * turn before an answer comes back.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <QCoro/QCoroTask>

using namespace velto::engine;

class EngineTest : public QObject {
    Q_OBJECT
private slots:
    void dataPathsResolveAgainstExecutable();
    void plantedModuleInWorkingFolderDoesNotRun();
    void missingModuleFailsCreate();
    void methodCallRoundTrip();
    void unknownChannelIsNotImplemented();
    void repliesArriveOnALaterTurn();
    void owedRepliesAreAnsweredWhenTheMessengerGoesAway();
};

void EngineTest::dataPathsResolveAgainstExecutable()
{
    // The process moves to a folder away from the executable, so a path resolved against the
    // working folder would fail the comparisons below.
    QTemporaryDir cwd;
    QVERIFY(QDir::setCurrent(cwd.path()));
    const Project p = Project::fromDataFolder(QStringLiteral("data"), {QStringLiteral("--a"), QStringLiteral("b c")});
    const QString exeDir = QCoreApplication::applicationDirPath();
    QCOMPARE(p.appModulePath, exeDir + QStringLiteral("/data/app.so"));
    QCOMPARE(p.icuDataPath, exeDir + QStringLiteral("/data/icudtl.dat"));
    QCOMPARE(p.assetsPath, exeDir + QStringLiteral("/data/assets"));
    QCOMPARE(p.entryArguments, (QStringList{QStringLiteral("--a"), QStringLiteral("b c")}));
}

void EngineTest::plantedModuleInWorkingFolderDoesNotRun()
{
    // The working folder holds a module of its own under data/; the engine
    // must run the one beside the executable.
    const QString planted = qEnvironmentVariable("VELTO_PLANTED_DIR");
    QVERIFY(QFileInfo::exists(planted + QStringLiteral("/data/app.so")));
    QVERIFY(QDir::setCurrent(planted));
    // The module's entry writes this variable in the test's own process. With it cleared, the
    // value compared at the end comes from this run and not from the environment.
    qunsetenv("VELTO_MARKER");

    QString error;
    auto engine = Engine::create(Project::fromDataFolder(QStringLiteral("data")), &error);
    QVERIFY2(engine, qPrintable(error));
    QVERIFY2(engine->run(&error), qPrintable(error));
    QCOMPARE(qEnvironmentVariable("VELTO_MARKER"), QStringLiteral("exe"));
}

void EngineTest::missingModuleFailsCreate()
{
    Project p;
    p.appModulePath = QStringLiteral("/nonexistent/data/app.so");
    QString error;
    QVERIFY(!Engine::create(p, &error));
    QVERIFY(error.contains(QStringLiteral("not found")));

    p.appModulePath = QStringLiteral("data/app.so");
    QVERIFY(!Engine::create(p, &error));
    QVERIFY(error.contains(QStringLiteral("not absolute")));
}

void EngineTest::methodCallRoundTrip()
{
    Messenger messenger;
    MethodChannel host(&messenger, QStringLiteral("test/echo"), Messenger::Side::Host);
    MethodChannel app(&messenger, QStringLiteral("test/echo"), Messenger::Side::App);
    // A known method doubles its argument, 21 giving 42; another name comes back as an error whose
    // message is that name, so both kinds of result are seen to keep their fields.
    host.setMethodCallHandler([](const MethodCall& call, MethodChannel::Result result) {
        if (call.method == QLatin1String("twice"))
            result(MethodResult::success(call.arguments.toInteger() * 2));
        else
            result(MethodResult::error(QStringLiteral("unknown"), call.method));
    });

    const MethodResult ok = QCoro::waitFor(app.call(QStringLiteral("twice"), 21));
    QVERIFY(ok.ok());
    QCOMPARE(ok.value.toInteger(), 42);

    const MethodResult bad = QCoro::waitFor(app.call(QStringLiteral("thrice"), 1));
    QCOMPARE(bad.kind, MethodResult::Kind::Error);
    QCOMPARE(bad.errorCode, QStringLiteral("unknown"));
    QCOMPARE(bad.errorMessage, QStringLiteral("thrice"));

    // Events: the host calls the application's side of the same channel.
    QString seen;
    app.setMethodCallHandler([&](const MethodCall& call, MethodChannel::Result result) {
        seen = call.arguments.toString();
        result(MethodResult::success());
    });
    QVERIFY(QCoro::waitFor(host.call(QStringLiteral("event"), QStringLiteral("found"))).ok());
    QCOMPARE(seen, QStringLiteral("found"));
}

void EngineTest::unknownChannelIsNotImplemented()
{
    Messenger messenger;
    MethodChannel app(&messenger, QStringLiteral("nobody/listens"), Messenger::Side::App);
    // A call with no handler on the other side still ends, with a kind of its own, so a waiting
    // task does not hang.
    QCOMPARE(QCoro::waitFor(app.call(QStringLiteral("x"))).kind, MethodResult::Kind::NotImplemented);
}

void EngineTest::repliesArriveOnALaterTurn()
{
    Messenger messenger;
    MethodChannel host(&messenger, QStringLiteral("test/sync"), Messenger::Side::Host);
    MethodChannel app(&messenger, QStringLiteral("test/sync"), Messenger::Side::App);
    bool handled = false;
    host.setMethodCallHandler([&](const MethodCall&, MethodChannel::Result result) {
        handled = true;
        result(MethodResult::success());
    });
    bool replied = false;
    app.invokeMethod(QStringLiteral("go"), {}, [&](const MethodResult&) { replied = true; });
    // No event loop has turned since the call, so the handler has not run yet and the caller can
    // finish its own work first.
    QVERIFY(!handled);
    QTRY_VERIFY(replied);
}

namespace {
// The channel is taken by value so that the coroutine keeps its own copy while suspended; out must
// outlive the task. It is filled after the reply, so an empty optional means the call is still
// waiting.
QCoro::Task<> awaitCall(MethodChannel channel, std::optional<MethodResult>* out)
{
    *out = co_await channel.call(QStringLiteral("go"));
}
} // namespace

void EngineTest::owedRepliesAreAnsweredWhenTheMessengerGoesAway()
{
    // One handler keeps its reply and never answers; one call is still
    // queued when the messenger goes. Both waiting tasks must finish.
    std::optional<MethodResult> kept, queued;
    {
        Messenger messenger;
        MethodChannel host(&messenger, QStringLiteral("test/silent"), Messenger::Side::Host);
        MethodChannel app(&messenger, QStringLiteral("test/silent"), Messenger::Side::App);
        std::optional<MethodChannel::Result> held;
        host.setMethodCallHandler([&](const MethodCall&, MethodChannel::Result result) { held = std::move(result); });
        awaitCall(app, &kept);
        // The loop must turn here until the handler holds the first reply. It does not turn again
        // before the scope ends, so the second call stays queued.
        QTRY_VERIFY(held.has_value());
        awaitCall(app, &queued);
        QVERIFY(!kept && !queued);
    }
    // Nothing runs the event loop after the scope, so both tasks must have ended, with a failure,
    // while its objects were destroyed.
    QVERIFY(kept && !kept->ok());
    QVERIFY(queued && !queued->ok());
}

QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
