/*
 * Checks that an exception escaping from startup code, a timer callback, a spawned task or a
 * message handler ends as a printed line. A Qt message handler, installed before each test and
 * removed after it, gathers the output in g_lines, which the tests then search for the expected
 * prefix.
 */
#include "app/link/top_level_guard.h"
#include "engine/application.h"
#include "engine/messenger.h"

#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <stdexcept>

namespace {

QStringList g_lines;

void capture(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_lines << msg;
}

// Suspends first, so the throw comes from the event loop after spawn() has returned, with no
// caller left to catch it.
QCoro::Task<> failLater()
{
    QTimer t;
    t.start(5);
    co_await t;
    throw std::runtime_error("task failed");
}

} // namespace

class TopLevelGuardTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        g_lines.clear();
        qInstallMessageHandler(capture);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void errorInTimerCallbackIsPrintedAndLoopRunsOn();
    void errorInStartupBodyIsPrinted();
    void errorInSpawnedTaskIsPrinted();
    void errorOnPlatformSideIsPlatformError();
};

// The prefixes passed in end in a newline, so the error text must match whole; whatever follows it
// is ignored.
static bool anyStartsWith(const QString& prefix)
{
    for (const auto& l : g_lines)
        if (l.startsWith(prefix))
            return true;
    return false;
}

void TopLevelGuardTest::errorInTimerCallbackIsPrintedAndLoopRunsOn()
{
    velto::runGuarded([] { velto::installGlobalErrorHooks(); });
    QTimer::singleShot(0, [] { throw std::runtime_error("boom"); });
    bool later = false;
    // Due after the throwing timer, so it fires only if the loop survived the exception.
    QTimer::singleShot(20, [&] { later = true; });
    QTRY_VERIFY(later);
    QVERIFY2(anyStartsWith(QStringLiteral("Uncaught zone error: boom\n")), qPrintable(g_lines.join('|')));
}

void TopLevelGuardTest::errorInStartupBodyIsPrinted()
{
    velto::runGuarded([] { throw std::logic_error("no start"); });
    QVERIFY(anyStartsWith(QStringLiteral("Uncaught zone error: no start\n")));
}

void TopLevelGuardTest::errorInSpawnedTaskIsPrinted()
{
    velto::installGlobalErrorHooks();
    velto::spawn(failLater());
    QTRY_VERIFY(anyStartsWith(QStringLiteral("Uncaught zone error: task failed\n")));
}

void TopLevelGuardTest::errorOnPlatformSideIsPlatformError()
{
    velto::installGlobalErrorHooks();
    velto::engine::Messenger messenger;
    messenger.setHandler(velto::engine::Messenger::Side::Host, QStringLiteral("p"),
                         [](const QByteArray&, velto::engine::Messenger::Reply) { throw std::runtime_error("native"); });
    bool replied = false;
    // The handler throws without replying, yet the sender must get an answer, and an empty one:
    // replied stays false for any other.
    messenger.send(velto::engine::Messenger::Side::App, QStringLiteral("p"), "x", [&](const QByteArray& r) {
        replied = r.isEmpty();
    });
    QTRY_VERIFY(replied);
    QVERIFY(anyStartsWith(QStringLiteral("Uncaught platform error: native\n")));
}

int main(int argc, char** argv)
{
    velto::engine::Application app(argc, argv);
    TopLevelGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_top_level_guard.moc"
