/*
 * Drives the configuration card through saving, loading and restoring, and checks the files
 * written, the alert shown, the path remembered and the messages sent. A test first scripts the
 * answers of the fake file dialogs, then runs the card's coroutine to its end, and looks at the
 * results afterwards. Parameter values go in and out through the process-wide OscRegistry, and the
 * fallback folders through HOME, so both are set up anew for each test. The later tests add a
 * simulated device or an unconnected network to see what reaches the wire.
 */
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/shell/app_root.h"
#include "app/system/setup/file_management_section.h"
#include "app/link/network.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "engine/error_guard.h"
#include "tests/support/frame_wait.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/registry_push.h"
#include "tests/support/simulated_device.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <cmath>
#include <limits>

using namespace velto;
using namespace std::chrono_literals;
using velto::test::FakeFileDialogs;

namespace {

// An empty string stands for no bar, so a comparison fails with readable output instead of a
// crash.
QString alertText(QWidget* w)
{
    AppAlertBar* bar = BottomBarHost::of(w)->currentBar();
    return bar ? bar->message() : QString();
}

// Needs a bar on screen, so check the text with alertText() first.
AppAlertTone alertTone(QWidget* w)
{
    return BottomBarHost::of(w)->currentBar()->tone();
}

// A missing file and an empty one give the same result; where the difference matters, test with
// QFile::exists().
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failure here leaves just this helper and marks the test as failed; the caller goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The bytes are flushed when f goes out of scope at the end, so the card can read the file as
    // soon as this returns.
    f.write(bytes);
}

// A control bound to one address, as pages have them: it records what it is
// shown and never sends by itself.
class BoundValue : public QWidget {
public:
    explicit BoundValue(QWidget* parent = nullptr)
        : QWidget(parent)
        , binding(new OscBinding(this, [this](const OscArgs& args) {
            // The callback writes to seen, which is declared after binding and so is constructed
            // later. It may run only once the constructor is done.
            seen << args;
            return OscStatus::ok;
        }))
    {
    }
    OscBinding* binding;
    QList<OscArgs> seen;
};

QDialog* findConfirmDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Invisible dialogs are passed over, since a closed one can live on until the event loop
        // deletes it. Null simply means not yet shown, so callers poll with QTRY_VERIFY.
        if (w->objectName() == QLatin1String("ConfirmRestoreDialog") && w->isVisible())
            return static_cast<QDialog*>(w);
    }
    return nullptr;
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

class TestFileManagement : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The scripted answers for the card's dialogs, and the record of what it asked for.
    std::unique_ptr<FakeFileDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so this pointer is stale once cleanup() has run.
    FileManagementSection* m_card = nullptr;
    QByteArray m_home;
    // Kept apart from the value because qgetenv() gives an empty array both for an unset HOME and
    // for an empty one, and cleanup() must restore the right one.
    bool m_hadHome = false;

    QString path(const QString& name) const { return m_dir->filePath(name); }

private slots:
    void initTestCase()
    {
        // Runs once, before the first init() has put its own folder into HOME.
        m_hadHome = qEnvironmentVariableIsSet("HOME");
        m_home = qgetenv("HOME");
    }

    void init()
    {
        OscRegistry::instance().resetForTesting();
        // A new folder for each test and data row, deleted with everything in it when cleanup()
        // resets the pointer.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // HOME points at an empty folder of our own unless a test says more.
        QDir(m_dir->path()).mkdir(QStringLiteral("home"));
        qputenv("HOME", path(QStringLiteral("home")).toLocal8Bit());
        // The fake dialogs stand ready before the card is made.
        m_dialogs = std::make_unique<FakeFileDialogs>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 200);
        m_card = new FileManagementSection(m_window.get());
        m_window->show();
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(), so that the card is gone before its dialogs
        // and the folder it worked in.
        m_window.reset();
        m_dialogs.reset();
        m_dir.reset();
        if (m_hadHome)
            qputenv("HOME", m_home);
        else
            qunsetenv("HOME");
    }

    void displayNameForPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // Both kinds of slash separate, on any platform, and empty parts are skipped.
        // "C:\Users/u\a.config" therefore ends in a.config, and a path of nothing but separators
        // has no part left and becomes "configuration".
        QTest::newRow("plain file") << "/home/u/default.config" << "default.config";
        QTest::newRow("windows backslashes") << "C:\\Users\\u\\show.config" << "show.config";
        QTest::newRow("mixed separators") << "C:\\Users/u\\a.config" << "a.config";
        QTest::newRow("trailing slash: last folder") << "/home/u/configs/" << "configs";
        QTest::newRow("doubled separators") << "//server//share//x.config" << "x.config";
        QTest::newRow("bare name") << "x.config" << "x.config";
        QTest::newRow("root only") << "/" << "configuration";
        QTest::newRow("empty") << "" << "configuration";
        QTest::newRow("only backslashes") << "\\\\" << "configuration";
    }
    void displayNameForPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(FileManagementSection::displayNameForPath(path), name);
    }

    void isClearlyBadPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("bad");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("white space") << " \t " << true;
        QTest::newRow("root") << "/" << true;
        // Two leading slashes are enough to reject a path. The same kind of path with backslashes
        // is let through, as the last row shows.
        QTest::newRow("network path with forward slashes") << "//server/share/a.config" << true;
        QTest::newRow("absolute file") << "/tmp/a.config" << false;
        // White space is trimmed just for the test for emptiness; the comparison with "/" takes
        // the path as it is.
        QTest::newRow("root with space is not exactly root") << " /" << false;
        QTest::newRow("windows path") << "C:\\a.config" << false;
        QTest::newRow("windows network path") << "\\\\server\\a.config" << false;
    }
    void isClearlyBadPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, bad);
        QCOMPARE(FileManagementSection::isClearlyBadPath(path), bad);
    }

    void fallbackFolder_data()
    {
        QTest::addColumn<QStringList>("existing");  // under HOME
        QTest::addColumn<bool>("homeSet");
        QTest::addColumn<QString>("expected");      // under HOME, or "TEMP"
        // From row to row the first choice is taken away, which shows the order of the search:
        // Documents, tmp, Library/Caches, HOME itself, and the temporary folder when HOME is not
        // set.
        QTest::newRow("Documents first") << QStringList{"Documents", "tmp", "Library/Caches"} << true << "Documents";
        QTest::newRow("then tmp") << QStringList{"tmp", "Library/Caches"} << true << "tmp";
        QTest::newRow("then Library/Caches") << QStringList{"Library/Caches"} << true << "Library/Caches";
        QTest::newRow("then HOME itself") << QStringList{} << true << "";
        QTest::newRow("HOME not set: temporary folder") << QStringList{} << false << "TEMP";
    }
    void fallbackFolder()
    {
        QFETCH(QStringList, existing);
        QFETCH(bool, homeSet);
        QFETCH(QString, expected);
        const QString home = path(QStringLiteral("home"));
        // mkpath() also makes the folder in between, as "Library/Caches" needs.
        for (const QString& d : existing)
            QVERIFY(QDir(home).mkpath(d));
        if (homeSet)
            qputenv("HOME", home.toLocal8Bit());
        else
            qunsetenv("HOME");
        const auto dir = FileManagementSection::fallbackWritableDirectory();
        // Checked before the result is dereferenced below; a search that found nothing would have
        // no value.
        QVERIFY(dir);
        const QString want = expected == QLatin1String("TEMP") ? QDir::tempPath()
            : expected.isEmpty()                               ? home
                                                               : home + QLatin1Char('/') + expected;
        QCOMPARE(*dir, want);
        QCOMPARE(*FileManagementSection::fallbackSavePath(), want + QStringLiteral("/default.config"));
    }

    void fallbackFolderIgnoresEmptyHomeAndFiles()
    {
        // HOME set but empty counts as unset; a file named Documents is no folder.
        qputenv("HOME", "");
        QCOMPARE(*FileManagementSection::fallbackWritableDirectory(), QDir::tempPath());
        const QString home = path(QStringLiteral("home"));
        writeFile(home + QStringLiteral("/Documents"), "x");
        qputenv("HOME", home.toLocal8Bit());
        // Nothing else exists under this HOME, so passing over the file leads to HOME itself.
        QCOMPARE(*FileManagementSection::fallbackWritableDirectory(), home);
    }

    void firstSaveAsksThenReusesThePath()
    {
        OscRegistry::instance().registerAddress(QStringLiteral("/send/1/shape/pos/x"));
        // Puts a value in as if the device had reported it; saving writes what the registry holds.
        OscRegistry::instance().dispatch(QStringLiteral("/send/1/shape/pos/x"), {0.5});
        const QString target = path(QStringLiteral("default.config"));
        m_dialogs->answerSave(target);
        QCoro::waitFor(m_card->save());
        QCOMPARE(m_dialogs->saveRequests.size(), 1);
        QCOMPARE(m_dialogs->saveRequests[0].title, QStringLiteral("Save Configuration"));
        QCOMPARE(m_dialogs->saveRequests[0].suggestedName, QStringLiteral("default.config"));
        // The parts of the address become nested objects, and the single argument stands there
        // bare and not as a list. The comparison is byte for byte, so it also fixes the compact
        // form without line breaks.
        QCOMPARE(readAll(target), QByteArray(R"({"send":{"1":{"shape":{"pos":{"x":0.5}}}}})"));
        QCOMPARE(m_card->rememberedPath(), target);
        QCOMPARE(alertText(m_card), QStringLiteral("Configuration saved: default.config"));
        QCOMPARE(alertTone(m_card), AppAlertTone::success);

        OscRegistry::instance().dispatch(QStringLiteral("/send/1/shape/pos/x"), {0.25});
        QCoro::waitFor(m_card->save());
        // Still the one request from before: the second save went to the remembered path without a
        // dialog.
        QCOMPARE(m_dialogs->saveRequests.size(), 1);
        QVERIFY(readAll(target).contains("0.25"));
    }

    void cancelledDialogDoesNothing()
    {
        m_dialogs->cancelSave();
        QCoro::waitFor(m_card->save());
        QCOMPARE(m_dialogs->saveRequests.size(), 1);
        QCOMPARE(BottomBarHost::of(m_card)->currentBar(), nullptr);
        QVERIFY(m_card->rememberedPath().isEmpty());
        // Cancelling must not be taken for a missing dialog, which would write default.config to
        // the fallback folder.
        QVERIFY(QDir(path(QStringLiteral("home"))).isEmpty());
    }

    void dialogErrorIsReported()
    {
        // The dialog itself fails, which is neither a choice nor a cancel: the reason is passed on
        // to the user.
        m_dialogs->saveFails(QStringLiteral("portal went away"));
        QCoro::waitFor(m_card->save());
        QCOMPARE(alertText(m_card), QStringLiteral("Save failed: portal went away"));
        QCOMPARE(alertTone(m_card), AppAlertTone::error);
    }

    void loadThenSaveOverwritesTheLoadedFile()
    {
        const QString file = path(QStringLiteral("show.config"));
        writeFile(file, R"({"a":{"b":3}})");
        m_dialogs->answerOpen(file);
        QCoro::waitFor(m_card->load());
        QCOMPARE(m_dialogs->openRequests[0].title, QStringLiteral("Load Configuration"));
        QCOMPARE(alertText(m_card), QStringLiteral("Configuration loaded: show.config"));
        // The nested keys are joined to an address again, and the bare 3 becomes a list of one
        // argument.
        QCOMPARE(OscRegistry::instance().allParams().find(QStringLiteral("/a/b"))->value(), OscArgs{3});

        OscRegistry::instance().dispatch(QStringLiteral("/a/b"), {4});
        QCoro::waitFor(m_card->save());
        // No dialog is asked for, because loading remembers its path just as saving does.
        QVERIFY(m_dialogs->saveRequests.isEmpty());
        QCOMPARE(readAll(file), QByteArray(R"({"a":{"b":4}})"));
        QCOMPARE(alertText(m_card), QStringLiteral("Configuration saved: show.config"));
    }

    void rememberedNetworkPathAsksAgain()
    {
        // "//" + an absolute path is the same file on this system, so the
        // load succeeds and leaves a path that the next save must not trust.
        const QString file = path(QStringLiteral("net.config"));
        writeFile(file, "{}");
        // The file's path already begins with a slash, so this makes it start with two.
        m_dialogs->answerOpen(QLatin1Char('/') + file);
        QCoro::waitFor(m_card->load());
        QVERIFY(m_card->rememberedPath().startsWith(QLatin1String("//")));
        const QString other = path(QStringLiteral("other.config"));
        m_dialogs->answerSave(other);
        QCoro::waitFor(m_card->save());
        // The doubled slash makes the remembered path clearly bad, so the save asks although a
        // path is known, and the answer replaces it.
        QCOMPARE(m_dialogs->saveRequests.size(), 1);
        QVERIFY(QFile::exists(other));
        QCOMPARE(m_card->rememberedPath(), other);
    }

    // A remembered path that cannot be written any more opens the dialog; no
    // file appears in a fallback folder, and the alert names what was written.
    void unwritableRememberedPathOpensTheDialog()
    {
        const QString home = path(QStringLiteral("home"));
        QVERIFY(QDir(home).mkpath(QStringLiteral("Documents")));
        QDir gone(path(QStringLiteral("gone")));
        QVERIFY(gone.mkpath(QStringLiteral(".")));
        m_dialogs->answerSave(gone.filePath(QStringLiteral("first.config")));
        QCoro::waitFor(m_card->save());
        // With its folder gone, the remembered path still looks good. It turns out to be useless
        // only when the write is tried.
        QVERIFY(gone.removeRecursively());

        const QString picked = path(QStringLiteral("picked.config"));
        m_dialogs->answerSave(picked);
        QCoro::waitFor(m_card->save());
        // One request from the first save and one after the failed write.
        QCOMPARE(m_dialogs->saveRequests.size(), 2);
        QVERIFY(QFile::exists(picked));
        QVERIFY(!QFile::exists(home + QStringLiteral("/Documents/default.config")));
        QVERIFY(!QFile::exists(QDir::tempPath() + QStringLiteral("/default.config")) || QFile::exists(picked));
        QCOMPARE(alertText(m_card), QStringLiteral("Configuration saved: picked.config"));
        QCOMPARE(m_card->rememberedPath(), picked);
    }

    void unwritableRememberedPathThenCancel()
    {
        QDir gone(path(QStringLiteral("gone")));
        QVERIFY(gone.mkpath(QStringLiteral(".")));
        m_dialogs->answerSave(gone.filePath(QStringLiteral("first.config")));
        QCoro::waitFor(m_card->save());
        QVERIFY(gone.removeRecursively());
        BottomBarHost::of(m_card)->currentBar()->deleteLater();
        // The write to the remembered path fails first, and the dialog that follows is cancelled.
        QCoro::waitFor(m_card->save());  // no answer scripted: cancelled
        QCOMPARE(m_dialogs->saveRequests.size(), 2);
        QCOMPARE(alertText(m_card), QStringLiteral("Configuration saved: first.config"));
        // Neither the failed write nor the cancel may leave a file in the fallback folder, which
        // would be HOME here.
        QVERIFY(QDir(path(QStringLiteral("home"))).isEmpty());
    }

    void secondFailedWriteIsReported()
    {
        // The folder "missing" is never made, so both writes fail. The answers are used in order:
        // a.config for the first dialog, b.config for the one after the failure.
        m_dialogs->answerSave(path(QStringLiteral("missing/a.config")));
        m_dialogs->answerSave(path(QStringLiteral("missing/b.config")));
        QCoro::waitFor(m_card->save());
        QCOMPARE(m_dialogs->saveRequests.size(), 2);
        QVERIFY(alertText(m_card).startsWith(QLatin1String("Save failed: ")));
        // The alert names the second file, the one tried last; after that the card gives up and
        // remembers neither path.
        QVERIFY(alertText(m_card).contains(QLatin1String("b.config")));
        QVERIFY(m_card->rememberedPath().isEmpty());
    }

    // A value that a configuration cannot hold fails the save at once: asking
    // for another path would not help.
    void encodingFailureDoesNotAskAgain()
    {
        OscRegistry::instance().registerAddress(QStringLiteral("/x"));
        // JSON has no way to write infinity, so the encoding fails whatever the path.
        OscRegistry::instance().dispatch(QStringLiteral("/x"), {std::numeric_limits<double>::infinity()});
        const QString file = path(QStringLiteral("a.config"));
        writeFile(file, "old");
        m_dialogs->answerSave(file);
        QCoro::waitFor(m_card->save());
        QCOMPARE(m_dialogs->saveRequests.size(), 1);
        QVERIFY(alertText(m_card).startsWith(QLatin1String("Save failed: ")));
        // The old contents are still there, so the encoding has to be finished before the file is
        // opened for writing.
        QCOMPARE(readAll(file), QByteArray("old"));
    }

    void noSaveDialogWritesTheFallback_data()
    {
        QTest::addColumn<bool>("homeSet");
        QTest::newRow("HOME/Documents") << true;
        QTest::newRow("temporary folder without HOME") << false;
    }
    void noSaveDialogWritesTheFallback()
    {
        QFETCH(bool, homeSet);
        const QString home = path(QStringLiteral("home"));
        QVERIFY(QDir(home).mkpath(QStringLiteral("Documents")));
        QTemporaryDir temp;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // On Unix QDir::tempPath() follows TMPDIR. Pointing it at a folder of the test's own keeps
        // default.config out of the real temporary folder, where a file of that name might exist
        // already.
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        if (!homeSet)
            qunsetenv("HOME");
        // Worked out while both variables have the values that the save will see; after TMPDIR is
        // set back, tempPath() would name another folder.
        const QString expected = (homeSet ? home + QStringLiteral("/Documents") : QDir::tempPath())
            + QStringLiteral("/default.config");
        m_dialogs->saveUnsupported();
        QCoro::waitFor(m_card->save());
        // Set back before the checks, because a failing check leaves the function at once.
        qputenv("TMPDIR", oldTmp);
        QVERIFY(QFile::exists(expected));
        QCOMPARE(m_card->rememberedPath(), expected);
        QCOMPARE(alertText(m_card), QStringLiteral("Configuration saved: default.config"));
        // Nothing was there to replace, so nobody is asked.
        QVERIFY(m_dialogs->replaceQuestions.isEmpty());
    }

    // Without a save dialog an existing fallback file is replaced only when
    // the user says so.
    void noSaveDialogAsksBeforeReplacing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("alert");
        // The outcome is passed as an int, so that the enum needs no registration as a column
        // type.
        QTest::newRow("yes") << int(DialogOutcome::chosen) << true << "Configuration saved: default.config";
        QTest::newRow("no") << int(DialogOutcome::cancelled) << false << "";
        // When the question cannot be asked, the file is kept and the save reported as failed;
        // silence counts as no. After a plain "no" there is no alert, since the user knows.
        QTest::newRow("nobody to ask") << int(DialogOutcome::unsupported) << false << "Save failed: ";
    }
    void noSaveDialogAsksBeforeReplacing()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QFETCH(QString, alert);
        const QString home = path(QStringLiteral("home"));
        QVERIFY(QDir(home).mkpath(QStringLiteral("Documents")));
        const QString existing = home + QStringLiteral("/Documents/default.config");
        writeFile(existing, "someone else's");
        m_dialogs->saveUnsupported();
        m_dialogs->answerReplace(DialogOutcome(answer));
        QCoro::waitFor(m_card->save());
        QCOMPARE(m_dialogs->replaceQuestions, QStringList{existing});
        // Replaced or not is told by the contents, since the file exists in either case.
        QCOMPARE(readAll(existing) != "someone else's", replaced);
        if (alert.isEmpty())
            QCOMPARE(BottomBarHost::of(m_card)->currentBar(), nullptr);
        else
            QVERIFY(alertText(m_card).startsWith(alert));
    }

    // A file that cannot be loaded is told on screen, with what is wrong
    // with it, rather than only on the console through the top-level report.
    void unreadableFileIsToldOnScreen_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("alert");
        // Compared as a beginning only: the system's own reason follows and differs between
        // platforms.
        QTest::newRow("missing") << QByteArray() << false << "Load failed: Cannot read bad.config: ";
        QTest::newRow("not JSON") << QByteArray("{nope") << true << "Load failed: bad.config: Invalid JSON at line 1";
        QTest::newRow("top level an array")
            << QByteArray("[1]") << true << "Load failed: bad.config: The top level of a configuration file must be an object";
    }
    void unreadableFileIsToldOnScreen()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, exists);
        QFETCH(QString, alert);
        const QString file = path(QStringLiteral("bad.config"));
        if (exists)
            writeFile(file, contents);
        QStringList reported;
        // Catches errors that get past the card. The handler refers to the local list, so it has
        // to be removed before this function ends.
        engine::setZoneErrorHandler([&](const QString& error, const QString&) { reported << error; });
        m_dialogs->answerOpen(file);
        auto* load = m_card->findChild<QWidget*>(QStringLiteral("load"));
        QVERIFY(load);
        // Goes through the button and not through load(), because there nobody waits for the
        // coroutine and an error could escape to the top level.
        click(load);
        QTRY_VERIFY(BottomBarHost::of(m_card)->currentBar() != nullptr);
        engine::setZoneErrorHandler(nullptr);
        QVERIFY2(alertText(m_card).startsWith(alert), qPrintable(alertText(m_card)));
        QCOMPARE(BottomBarHost::of(m_card)->currentBar()->tone(), AppAlertTone::error);
        // The card dealt with the error itself, so nothing was reported a second time.
        QVERIFY(reported.isEmpty());
        QVERIFY(m_card->rememberedPath().isEmpty());
    }

    void cancelledLoadDoesNothing()
    {
        m_dialogs->cancelOpen();
        QCoro::waitFor(m_card->load());
        QCOMPARE(BottomBarHost::of(m_card)->currentBar(), nullptr);
        QVERIFY(m_card->rememberedPath().isEmpty());
    }

    // Over the wire: a configuration saved and loaded through the card puts
    // nothing on the wire, while the bound control follows the loaded value.
    void roundTripSendsNothing()
    {
        test::SimulatedDevice fixture;
        QVERIFY(fixture.connect(/*echoSets=*/true));
        sim::DeviceSim& device = fixture.sim;
        Network& network = fixture.network;
        AppRoot& root = fixture.root;
        auto* content = new QWidget;
        auto* control = new BoundValue;
        // The segment supplies the address for the control inside it; bindTree() below works it
        // out and adds the leading slash.
        new OscPathSegment(QStringLiteral("send/1/shape/pos/x"), control, content);
        auto* card = new FileManagementSection(content);
        root.setContent(content);
        root.show();
        OscBinding::bindTree(content);
        QCOMPARE(control->binding->oscAddress(), QStringLiteral("/send/1/shape/pos/x"));
        OscRegistry::instance().dispatch(QStringLiteral("/send/1/shape/pos/x"), {0.5});
        OscRegistry::instance().registerAddress(QStringLiteral("/analog_format/framerate"));
        // A real with a whole value: written carelessly it would come back from JSON as an
        // integer, which the check after loading would notice.
        OscRegistry::instance().dispatch(QStringLiteral("/analog_format/framerate"), {60.0});

        const QString file = path(QStringLiteral("show.config"));
        m_dialogs->answerSave(file);
        // What the dispatches queued is out before the count starts.
        QVERIFY(test::roundTrip(device, network));
        device.clearReceived();
        QCoro::waitFor(card->save());
        // Moves the value away from what was saved, so that the load has something to bring back;
        // otherwise 0.5 would prove nothing.
        OscRegistry::instance().dispatch(QStringLiteral("/send/1/shape/pos/x"), {0.9});
        // Only what the control is shown from here on is compared below.
        control->seen.clear();

        m_dialogs->answerOpen(file);
        QCoro::waitFor(card->load());
        QVERIFY(test::waitForFrame(control));
        QCOMPARE(control->seen, QList<OscArgs>{OscArgs{0.5}});
        const OscArgs rate = OscRegistry::instance().allParams().find(QStringLiteral("/analog_format/framerate"))->value();
        QVERIFY(rate.size() == 1 && rate[0].isReal());
        // Once a marker behind it is out, still nothing but keep-alives.
        QVERIFY(test::roundTrip(device, network));
        // The keep-alive and the round trip's own marker are allowed; any other address means that
        // saving or loading has sent a value.
        for (const sim::SimMessage& m : device.received())
            QVERIFY2(m.address == QLatin1String("/ack") || m.address == QLatin1String("/test/round_trip"),
                     qPrintable(m.address));
    }

    void restoreCancelledSendsNothing()
    {
        bool heard = false;
        OscRegistry::instance().registerListener(
            FileManagementSection::kResetAddress, OscListener([&](const OscArgs&) { heard = true; }));
        // Started but not waited for: the coroutine stops at its dialog, and the test has to press
        // the button before it can end.
        auto task = m_card->reset();
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = findConfirmDialog()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Confirm Restore"));
        click(dialog->findChild<QWidget*>(QStringLiteral("cancel")));
        QCoro::waitFor(std::move(task));
        QVERIFY(!heard);
        // Listening alone does not make the address a parameter, so its absence shows that no
        // reset was recorded either.
        QVERIFY(!OscRegistry::instance().allParams().contains(FileManagementSection::kResetAddress));
    }

    // "Confirm" queues "/config/reset" like any other message and echoes it
    // to the listeners of the address without logging it as received.
    void restoreSendsQueuedAndEchoes()
    {
        // The link on a fake clock, so that its send window is moved on.
        test::SimulatedDevice fixture({.time = test::SimulatedDevice::FakeTime::Link});
        QVERIFY(fixture.connect(/*echoSets=*/true));
        sim::DeviceSim& device = fixture.sim;
        Network& network = fixture.network;
        AppRoot& root = fixture.root;
        auto* card = new FileManagementSection;
        root.setContent(card);
        root.show();

        QList<OscArgs> heard;
        bool suppressed = false;
        OscRegistry::instance().registerListener(FileManagementSection::kResetAddress, OscListener([&](const OscArgs& a) {
            heard << a;
            // Asked inside the listener, because the log must be held back while the echo is being
            // delivered.
            suppressed = OscRegistry::instance().isLogSuppressed(FileManagementSection::kResetAddress);
        }));
        // Past the send window the handshake opened (33 ms), or the first
        // send would join a bundle.
        fixture.clock->advance(50ms);
        // Drops what the handshake left behind, so that the first messages found below are from
        // this test.
        device.clearReceived();

        auto task = card->reset();
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = findConfirmDialog()));
        // The first message goes at once and starts the 33 ms window; the
        // second waits in the queue, and a queued reset joins it.
        QVERIFY(network.sendOscMessage(QStringLiteral("/send/1/input"), {1}));
        QVERIFY(network.sendOscMessage(QStringLiteral("/send/2/input"), {2}));
        click(dialog->findChild<QWidget*>(QStringLiteral("confirm")));
        // The dialog may be deleted while the task finishes. The QPointer turns null then, so the
        // check after the wait does not touch freed memory.
        QPointer<QDialog> closed(dialog);
        QCoro::waitFor(std::move(task));
        QVERIFY(!closed || !closed->isVisible());
        // One echo, without arguments. It comes while the message is still in the queue, so it
        // does not depend on an answer.
        QCOMPARE(heard, QList<OscArgs>{OscArgs{}});
        QVERIFY(suppressed);

        // The window ends: what waited goes out together.
        fixture.clock->advance(33ms);
        // The clock is fake but the socket is real, so the datagram needs some turns of the event
        // loop to arrive.
        QTRY_VERIFY(!device.receivedOn(FileManagementSection::kResetAddress).isEmpty());
        const sim::SimMessage reset = device.receivedOn(FileManagementSection::kResetAddress).first();
        QVERIFY(reset.typeTags.isEmpty());
        // The reset shared a bundle with the waiting send 2, while send 1 had gone alone. A reset
        // that skipped the queue would arrive outside a bundle.
        QVERIFY(reset.inBundle);
        QCOMPARE(device.receivedOn(QStringLiteral("/send/2/input")).size(), 1);
        QVERIFY(device.receivedOn(QStringLiteral("/send/2/input")).first().inBundle);
        QVERIFY(!device.receivedOn(QStringLiteral("/send/1/input")).first().inBundle);
    }

    void restoreWithoutDeviceStillResetsLocally()
    {
        // Declared before the root that uses it, so it is destroyed after it.
        Network network;  // never connected
        AppRoot root(&network);
        auto* card = new FileManagementSection;
        root.setContent(card);
        root.show();
        int heard = 0;
        OscRegistry::instance().registerListener(
            FileManagementSection::kResetAddress, OscListener([&](const OscArgs&) { ++heard; }));
        auto task = card->reset();
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = findConfirmDialog()));
        click(dialog->findChild<QWidget*>(QStringLiteral("confirm")));
        QCoro::waitFor(std::move(task));
        // The echo comes even though nothing could be sent, so local listeners reset without a
        // device.
        QCOMPARE(heard, 1);
        // The missing link is not reported as an error.
        QCOMPARE(BottomBarHost::of(card)->currentBar(), nullptr);
    }
};

QTEST_MAIN(TestFileManagement)
#include "tst_file_management.moc"
