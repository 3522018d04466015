// The start-up benchmark's hook, on the real program: with the variable set
// it builds every page, paints its first frame, says so and ends cleanly.
#include "app/shell/first_frame_exit.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

class FirstFrameExitTest : public QObject {
    Q_OBJECT
private slots:
    void programEndsAfterItsFirstFrame()
    {
        QTemporaryDir config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(velto::kExitAfterFirstFrameEnv), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("VELTO_TEST_OUT") + QStringLiteral("/VELTO_Controller"), {});
        QVERIFY(program.waitForStarted());
        // A give-up, not a speed check: the program ends by itself.
        QVERIFY2(program.waitForFinished(60000), "still running");
        const QByteArray out = program.readAllStandardOutput();
        const QByteArray err = program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(out.count("first frame\n"), 1);
        QVERIFY2(!out.contains("Uncaught") && !err.contains("Uncaught"), err.constData());
    }
};

QTEST_GUILESS_MAIN(FirstFrameExitTest)
#include "tst_first_frame_exit.moc"
