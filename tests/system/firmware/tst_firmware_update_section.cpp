// The firmware card against the device simulator: the button follows the
// link, the version query on connecting, the dialogs each way an upload can
// end (exactly one per upload), and the card back at its button afterwards.
#include "app/controls/common/app_button.h"
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/shell/app_root.h"
#include "app/formats/firmware_image.h"
#include "app/system/firmware/firmware_message_dialog.h"
#include "app/system/firmware/firmware_progress_bar.h"
#include "app/system/firmware/firmware_update_section.h"
#include "app/system/firmware/firmware_update_view.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/sim_firmware.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;
using namespace velto;
using velto::sim::DeviceSim;
using velto::sim::SimFirmware;
using velto::test::FakeClock;
using velto::test::FakeFileDialogs;
using Step = velto::sim::SimFirmware::Step;

namespace {

// Looks through the application's top-level windows, so a dialog is found whoever opened it.
// Hidden ones are left out, so a dialog that is closed but not yet deleted does not count. The
// list is a snapshot: ask again after events have run instead of keeping it.
QList<FirmwareMessageDialog*> openDialogs()
{
    QList<FirmwareMessageDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<FirmwareMessageDialog*>(w); d && d->isVisible())
            out << d;
    return out;
}

void pump()
{
    // Several turns, not one: a datagram, its answer and the code resumed by that answer can each
    // need a turn of the loop.
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// The card under a root whose link runs on the fake clock.
struct Bench : test::SimulatedDevice {
    // Uses the base's simulator, which is ready because a base is built before the members. The
    // bench never deletes this pointer.
    SimFirmware* firmware = velto::sim::installFirmwareHandlers(sim);
    FakeFileDialogs dialogs;
    QTemporaryDir dir;
    FirmwareUpdateSection* card = nullptr;
    // Stages in the order they were signalled, with no filtering, so a stage signalled twice would
    // appear twice.
    QList<FirmwareStage> stages;
    // Every dialog seen, as "title: text", closed by the bench.
    QStringList seen;

    Bench()
        : SimulatedDevice({.time = FakeTime::Link, .autoReconnect = false})
    {
        card = new FirmwareUpdateSection;
        // Set before any upload starts, so that the upload's waits end by step() and not by real
        // time.
        card->upload()->setClock(clock);
        QVBoxLayout* column = showColumn({500, 400});
        column->addWidget(card);
        column->addStretch(1);
        QObject::connect(card, &FirmwareUpdateSection::stageChanged, [this](FirmwareStage s) { stages << s; });
        pump();
    }

    // The simulator echoes sets, as the device does.
    bool connect() { return SimulatedDevice::connect(true); }

    void step(std::chrono::milliseconds by)
    {
        // Queued work runs first, at the old time, so an answer that is already there is handled
        // before a wait can expire. The second pump runs whatever the new time has set off.
        pump();
        clock->advance(by);
        pump();
    }

    QString file(const QByteArray& bytes)
    {
        // One fixed name, which the success test expects to see on the card. A second call
        // overwrites the first file.
        const QString path = dir.filePath(QStringLiteral("velto-fw.bin"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The bytes may still be buffered here; the file object closes and flushes them as it goes
        // out of scope, before the caller can use the path.
        f.write(bytes);
        return path;
    }

    static QByteArray image(qsizetype size = 2500)
    {
        QByteArray bytes(size, 'v');
        // Four bytes replace four, so the length stays as asked. The contents depend on the size
        // alone, so a test can call image() again to work out the expected digest.
        bytes.replace(0, 4, QByteArray::fromHex("3DB8F396"));
        return bytes;
    }

    // Presses the button and runs until the card is back at its button,
    // closing each dialog (after a few turns, so a second one would show).
    void pressAndFinish()
    {
        QTest::mouseClick(card->view()->button(), Qt::LeftButton);
        // At most 3000 steps of 10 ms, or 30 s of fake time. That is far beyond the 3 s wait for
        // the end, and a card that hangs then fails the caller's checks instead of blocking the
        // test.
        for (int i = 0; i < 3000; ++i) {
            step(10ms);
            const QList<FirmwareMessageDialog*> open = openDialogs();
            if (!open.isEmpty()) {
                for (int k = 0; k < 5; ++k)
                    step(10ms);
                // The dialogs are listed again because the first list is five steps old. All texts
                // are noted before the first click, so closing one dialog cannot hide another from
                // the record.
                for (FirmwareMessageDialog* d : openDialogs())
                    seen << d->windowTitle() + QStringLiteral(": ") + d->message();
                for (FirmwareMessageDialog* d : openDialogs())
                    QTest::mouseClick(d->okButton(), Qt::LeftButton);
                pump();
            }
            // The card is also idle before the click has taken effect, so the loop may not end in
            // its first six rounds. Later it needs all three: idle stage, no dialog and no upload
            // running.
            if (card->stage() == FirmwareStage::idle && openDialogs().isEmpty() && !card->upload()->isRunning()
                && i > 5)
                break;
        }
        pump();
    }
};

} // namespace

class FirmwareUpdateSectionTest : public QObject {
    Q_OBJECT
private slots:
    // The registry is shared by the whole process. Without the reset, a version from one test
    // would already be there for the next card.
    void init() { OscRegistry::instance().resetForTesting(); }

    void buttonFollowsTheLinkAndVersionIsAsked();
    void versionFromTheRegistryWhenLinkIsAlreadyUp();
    void successShowsRebootDialogThenButton();
    void everyEndShowsOneDialog_data();
    void everyEndShowsOneDialog();
    void cancelledChoiceDoesNothing();
    void fileNameIsTheLastPathPart_data();
    void fileNameIsTheLastPathPart();
    void progressBarClampsAndEases_data();
    void progressBarClampsAndEases();
};

void FirmwareUpdateSectionTest::buttonFollowsTheLinkAndVersionIsAsked()
{
    Bench b;
    QVERIFY(!b.card->view()->button()->hasAction());
    QCOMPARE(b.card->view()->versionText(), FirmwareUpdateView::kNoVersion);
    QVERIFY(b.connect());
    QVERIFY(b.card->view()->button()->hasAction());
    QTRY_COMPARE_WITH_TIMEOUT(b.card->view()->versionText(), QStringLiteral("1.4.2"), test::kSocketWaitMs);
    // Exactly one query per connection, and its empty type tags show that it carries no argument.
    QCOMPARE(b.sim.receivedOn(FirmwareUpdateSection::kVersionAddress).size(), 1);
    QCOMPARE(b.sim.receivedOn(FirmwareUpdateSection::kVersionAddress).first().typeTags, QString());

    b.network.disconnect();
    // Checked with no turn of the event loop in between, so the button has to lose its action
    // within disconnect() itself.
    QVERIFY(!b.card->view()->button()->hasAction());
    // Spaces around it go; the last version stays until a new one comes.
    b.firmware->setVersion(QStringLiteral("  2.0.0 "));
    // The new version is set before this, because the query goes out on connecting.
    QVERIFY(b.reconnect());
    QTRY_COMPARE_WITH_TIMEOUT(b.card->view()->versionText(), QStringLiteral("2.0.0"), test::kSocketWaitMs);
    // The simulator's record runs on over the reconnect, so 2 means one query for each connection.
    QCOMPARE(b.sim.receivedOn(FirmwareUpdateSection::kVersionAddress).size(), 2);
}

void FirmwareUpdateSectionTest::versionFromTheRegistryWhenLinkIsAlreadyUp()
{
    // The value is in the registry before the card exists, and no event loop turn follows. The
    // card therefore has to read it while being constructed; waiting for a change would leave the
    // version empty.
    OscRegistry::instance().registerAddress(FirmwareUpdateSection::kVersionAddress).dispatch({"0.9.1"});
    FirmwareUpdateSection card;
    QCOMPARE(card.version(), std::optional<QString>(QStringLiteral("0.9.1")));
    QCOMPARE(card.view()->versionText(), QStringLiteral("0.9.1"));
}

void FirmwareUpdateSectionTest::successShowsRebootDialogThenButton()
{
    Bench b;
    QVERIFY(b.connect());
    // Set up before the click, so the answer is there when the card asks for a file.
    b.dialogs.answerOpen(b.file(Bench::image()));
    QTest::mouseClick(b.card->view()->button(), Qt::LeftButton);
    // Uploading: the name and the bar instead of the button.
    QTRY_COMPARE_WITH_TIMEOUT(b.card->stage(), FirmwareStage::uploading, test::kSocketWaitMs);
    QVERIFY(b.card->view()->showsProgress());
    QCOMPARE(b.card->view()->fileNameText(), QStringLiteral("velto-fw.bin"));
    QCOMPARE(b.dialogs.openRequests.size(), 1);
    QCOMPARE(b.dialogs.openRequests.first().title, QStringLiteral("Select Firmware Image"));
    // The choice asks for the path alone; the upload reads the file itself.
    QVERIFY(!b.dialogs.openRequests.first().readContents);

    // Up to 200 steps of 10 ms, or 2 s of fake time, for the chunks and the end.
    for (int i = 0; i < 200 && openDialogs().isEmpty(); ++i)
        b.step(10ms);
    QCOMPARE(openDialogs().size(), 1);
    // The stage stays at done, with the bar full, for as long as the dialog is open. The OK click
    // below is what leads back to idle.
    QCOMPARE(b.card->stage(), FirmwareStage::done);
    QCOMPARE(b.card->view()->progressBar()->fraction(), 1.0);
    FirmwareMessageDialog* dialog = openDialogs().first();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Firmware Update"));
    QCOMPARE(dialog->message(), FirmwareMessageDialog::kRebootText);
    // Compares what the simulator put together from the chunks with the image itself, so a lost or
    // swapped chunk would show.
    QCOMPARE(b.firmware->installedDigest(), QCryptographicHash::hash(Bench::image(), QCryptographicHash::Sha256));

    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(b.card->stage(), FirmwareStage::idle, test::kSocketWaitMs);
    QVERIFY(!b.card->view()->showsProgress());
    // The path is dropped with the dialog, so the next press has to ask for a file again.
    QVERIFY(!b.card->imagePath());
    // The whole sequence is compared, so a skipped, repeated or extra stage fails too.
    QCOMPARE(b.stages, (QList<FirmwareStage>{FirmwareStage::uploading, FirmwareStage::finalizing,
                                              FirmwareStage::done, FirmwareStage::idle}));
}

void FirmwareUpdateSectionTest::everyEndShowsOneDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("uploadStarted");

    // Title and separator in the form in which the bench records a dialog.
    const QString error = QStringLiteral("Firmware Update Error: ");
    QTest::newRow("file dialog fails") << "dialog fails" << error + "File selection failed: no such folder" << false;
    // One byte short of the smallest accepted size, 32, and with the right magic, so the length
    // alone is at fault.
    QTest::newRow("file of 31 bytes") << "short file" << error + FirmwareImage::kInvalidText << false;
    QTest::newRow("file without the magic") << "no magic" << error + FirmwareImage::kInvalidText << false;
    QTest::newRow("link down") << "offline" << error + "Not connected to device" << false;
    // Chunks count from 0, so chunk 1 is the second of the three that 2500 bytes make: 1024, 1024
    // and 452.
    QTest::newRow("chunk refused") << "chunk refused" << error + "Chunk 1 not acknowledged: Chunk 1 failed (status=4)" << true;
    QTest::newRow("/error during the chunks") << "device error" << error + "flash write failed" << true;
    QTest::newRow("/firmware/error while finalizing") << "finalize error" << error + "Firmware error" << true;
    QTest::newRow("end not acknowledged") << "end silent" << error + "Finalize failed: no acknowledgement within 3 s" << true;
}

void FirmwareUpdateSectionTest::everyEndShowsOneDialog()
{
    QFETCH(QString, how);
    QFETCH(QString, dialog);
    QFETCH(bool, uploadStarted);

    Bench b;
    QVERIFY(b.connect());
    QByteArray bytes = Bench::image();
    if (how == QLatin1String("short file"))
        bytes = Bench::image(31);
    else if (how == QLatin1String("no magic"))
        bytes = QByteArray::fromHex("96F3B83D") + QByteArray(100, 'x');
    if (how == QLatin1String("dialog fails"))
        b.dialogs.openFails(QStringLiteral("no such folder"));
    else
        b.dialogs.answerOpen(b.file(bytes));
    if (how == QLatin1String("chunk refused"))
        b.firmware->failWith(Step::chunk, 4, 1);
    if (how == QLatin1String("device error"))
        b.firmware->errorInstead(Step::chunk, QStringLiteral("/error"), {QStringLiteral("flash write failed")}, 1);
    if (how == QLatin1String("finalize error"))
        b.firmware->errorInstead(Step::end, QStringLiteral("/firmware/error"), {});
    if (how == QLatin1String("end silent"))
        b.firmware->silenceAt(Step::end);
    if (how == QLatin1String("offline")) {
        // The button was enabled while the link was up; it drops meanwhile.
        b.network.disconnect();
        // Called directly, since a click does nothing once the button has lost its action. This is
        // the case of a link that drops between the press and the start of the upload.
        auto started = b.card->pickAndStart();
        for (int i = 0; i < 20 && openDialogs().isEmpty(); ++i)
            b.step(10ms);
        // Five more steps after the first dialog, so that a second one would have time to appear.
        for (int k = 0; k < 5; ++k)
            b.step(10ms);
        for (FirmwareMessageDialog* d : openDialogs())
            b.seen << d->windowTitle() + QStringLiteral(": ") + d->message();
        for (FirmwareMessageDialog* d : openDialogs())
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(b.card->stage(), FirmwareStage::idle, test::kSocketWaitMs);
    } else {
        b.pressAndFinish();
    }

    // Compared as a whole list: no dialog, two dialogs or a wrong text all fail.
    QCOMPARE(b.seen, QStringList{dialog});
    QCOMPARE(b.card->stage(), FirmwareStage::idle);
    QVERIFY(!b.card->view()->showsProgress());
    // Failures found before the upload must send no begin at all. For the others a count of 1 also
    // shows that begin is not tried again.
    QCOMPARE(b.sim.receivedOn(FirmwareUpload::kBegin).size(), uploadStarted ? 1 : 0);
    QVERIFY(!b.firmware->installed());
    // last() needs a list that is not empty, which is certain only once an upload has started.
    if (uploadStarted)
        QCOMPARE(b.stages.last(), FirmwareStage::idle);
    // After a failure the next try starts from the file choice again.
    QVERIFY(b.card->view()->button()->hasAction() || how == QLatin1String("offline"));
}

void FirmwareUpdateSectionTest::cancelledChoiceDoesNothing()
{
    Bench b;
    QVERIFY(b.connect());
    b.dialogs.cancelOpen();
    QTest::mouseClick(b.card->view()->button(), Qt::LeftButton);
    // Ten steps give a dialog or a stage change the chance to show before the checks that there is
    // none.
    for (int i = 0; i < 10; ++i)
        b.step(10ms);
    QVERIFY(openDialogs().isEmpty());
    QVERIFY(b.stages.isEmpty());
    // An "/error" while idle shows nothing either.
    b.sim.push(QStringLiteral("/error"), {QStringLiteral("idle")});
    for (int i = 0; i < 10; ++i)
        b.step(10ms);
    QVERIFY(openDialogs().isEmpty());
    QVERIFY(b.stages.isEmpty());
}

void FirmwareUpdateSectionTest::fileNameIsTheLastPathPart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // Backslashes have to split the path on every platform, not just where they are the system's
    // separator.
    QTest::newRow("windows path") << "C:\\fw\\velto-1.5.bin" << "velto-1.5.bin";
    QTest::newRow("unix path") << "/home/u/velto-1.5.bin" << "velto-1.5.bin";
    QTest::newRow("bare name") << "velto.bin" << "velto.bin";
}

void FirmwareUpdateSectionTest::fileNameIsTheLastPathPart()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(FirmwareUpdateSection::fileNameOf(path), name);
}

void FirmwareUpdateSectionTest::progressBarClampsAndEases_data()
{
    QTest::addColumn<qreal>("given");
    QTest::addColumn<qreal>("shown");
    QTest::newRow("a quarter") << 0.25 << 0.25;
    QTest::newRow("below 0") << -0.5 << 0.0;
    QTest::newRow("past 1") << 1.7 << 1.0;
    QTest::newRow("not a number") << qQNaN() << 0.0;
    // Infinity gives 0 although 1.7 gives 1, so values that are not finite have to be caught
    // before clamping; a plain clamp would fill the bar.
    QTest::newRow("infinity") << qInf() << 0.0;
}

void FirmwareUpdateSectionTest::progressBarClampsAndEases()
{
    QFETCH(qreal, given);
    QFETCH(qreal, shown);
    FirmwareProgressBar bar(0.5);
    // The second argument turns easing off, so the shown value has to be right at once.
    bar.setFraction(given, false);
    QCOMPARE(bar.fraction(), shown);
    QCOMPARE(bar.shownFraction(), shown);

    // Eased: it starts where it was and arrives at the new fraction.
    FirmwareProgressBar eased(0.5);
    eased.setFraction(given);
    // The target is taken at once and already clamped; only the shown value lags behind it.
    QCOMPARE(eased.fraction(), shown);
    // If the target equalled the starting 0.5, there would be no movement to observe.
    if (shown != 0.5)
        QCOMPARE(eased.shownFraction(), 0.5);
    // The bar gets no fake clock, so this waits in real time, for up to 2 s.
    QTRY_COMPARE_WITH_TIMEOUT(eased.shownFraction(), shown, 2000);
}

QTEST_MAIN(FirmwareUpdateSectionTest)
#include "tst_firmware_update_section.moc"
