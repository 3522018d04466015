// The firmware upload against the device simulator over real UDP on
// loopback: how an image is cut into chunks, what goes on the wire, every
// failure text, device errors, the link's quiet time after the end, and a
// lossy link. Waits run on a fake clock stepped by the test.
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/formats/firmware_image.h"
#include "app/system/firmware/firmware_upload.h"
#include "app/storage/nor_client.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/registry_push.h"
#include "tests/support/sim_firmware.h"
#include "tests/support/sim_flash.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <cmath>
#include <limits>
#include <optional>

using namespace std::chrono_literals;
using velto::FirmwareImage;
using velto::FirmwareError;
using velto::FirmwareResult;
using velto::FirmwareStage;
using velto::FirmwareUpload;
using velto::Network;
using velto::OscArg;
using velto::sim::DeviceSim;
using velto::sim::SimFirmware;
using velto::sim::SimMessage;
using velto::test::FakeClock;
using Step = velto::sim::SimFirmware::Step;

// Data columns and QFETCH carry these types inside a QVariant, which needs them known as
// metatypes. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(velto::sim::SimFirmware::Step)
Q_DECLARE_METATYPE(velto::OscArg)

namespace {

// An image of `size` bytes: the header magic, then bytes from `seed`.
QByteArray makeImage(qsizetype size, quint32 seed = 7)
{
    // Left uninitialised because the loop below writes each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(seed);
    for (char& c : bytes)
        c = char(random.bounded(256));
    const char magic[4] = {'\x3D', '\xB8', '\xF3', '\x96'};
    // Written after the random fill, which would otherwise overwrite the magic. The size check
    // keeps an image shorter than four bytes within bounds.
    for (int i = 0; i < 4 && i < size; ++i)
        bytes[i] = magic[i];
    return bytes;
}

void pump()
{
    // Out to the simulator, its answer back, and the wait resumed: a few
    // turns of the loop, all on this thread.
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

struct Bench : velto::test::SimulatedLink {
    SimFirmware* firmware = velto::sim::installFirmwareHandlers(sim);
    // A member, so it is destroyed before the base that holds the network and the simulator it was
    // given.
    std::unique_ptr<FirmwareUpload> upload;
    QTemporaryDir dir;
    // Fake time at the start of the latest run(), for msSinceStart().
    std::chrono::microseconds started{0};

    Bench()
        : SimulatedLink({.time = FakeTime::Link, .autoReconnect = false})
    {
        upload = std::make_unique<FirmwareUpload>();
        // Clock and network are both set before any run. The clock makes timeouts follow step(),
        // and the network is where the messages go.
        upload->setClock(clock);
        upload->setNetwork(&network);
    }

    // The simulator echoes sets, as the device does.
    bool connect() { return SimulatedLink::connect(true); }

    void step(std::chrono::milliseconds by)
    {
        // Answers already under way are handled at the old time, so they do not lose to a timeout
        // that the advance sets off. The second pump resumes the waits that have now expired.
        pump();
        clock->advance(by);
        pump();
    }

    QString file(const QByteArray& bytes, const QString& name = QStringLiteral("image.bin"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // A file that could not be written in full gives an empty path, so no test goes on with a
        // cut-off image unnoticed.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Runs the upload to its end, stepping fake time while it waits.
    FirmwareResult run(const QString& path)
    {
        // Taken before the call below, because the coroutine starts running as soon as it is
        // called.
        started = clock->now();
        auto task = upload->run(path);
        // Up to 20000 steps of 10 ms, or 200 s of fake time, against single waits of 2 and 3 s.
        // Only an upload that is stuck gets to the limit.
        for (int i = 0; i < 20000 && !task.isReady(); ++i)
            step(10ms);
        // The reason is timeout, but no expected text matches this one. Even the lossy-link test,
        // which accepts timeouts, refuses it by its pattern.
        if (!task.isReady())
            return FirmwareResult(FirmwareError::timeout, QStringLiteral("<still running>"));
        // The task is already finished, so this only fetches the result.
        return QCoro::waitFor(task);
    }

    // Microseconds to whole milliseconds, rounded down: 3009999 gives 3009.
    qint64 msSinceStart() const { return (clock->now() - started).count() / 1000; }

    QList<SimMessage> firmwareMessages() const
    {
        QList<SimMessage> out;
        // Keeps the order of arrival and leaves out the link's other traffic, so tests can count
        // and compare upload messages alone.
        for (const SimMessage& m : sim.received())
            if (m.address.startsWith(QLatin1String("/firmware/")))
                out << m;
        return out;
    }
};

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

class FirmwareUploadTest : public QObject {
    Q_OBJECT
private slots:
    // The registry outlives each bench, so values left by one test would otherwise reach the next.
    void init() { velto::OscRegistry::instance().resetForTesting(); }

    void headerCheck_data();
    void headerCheck();
    void wholeNumbers_data();
    void wholeNumbers();
    void crcCheckValue();
    void imageIsCutIntoChunks_data();
    void imageIsCutIntoChunks();
    void chunkSizeStaysForLaterUploads();
    void uploadsOnTheEventLoopsOwnClock();
    void wireFormat();
    void failureTexts_data();
    void failureTexts();
    void readFailures_data();
    void readFailures();
    void deviceErrorOutsideUploadChangesNothing();
    void lateBeginAckStillSetsChunkSize();
    void linkSurvivesNinetySecondsAfterEnd();
    void lossyLinkNeverReportsFalseSuccess_data();
    void lossyLinkNeverReportsFalseSuccess();
    void flashTransfersWaitTheirTurn_data();
    void flashTransfersWaitTheirTurn();
};

void FirmwareUploadTest::headerCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    const QByteArray magic = QByteArray::fromHex("3DB8F396");
    // The smallest image accepted: 4 bytes of magic and 28 more. The next row has one byte less.
    QTest::newRow("32 bytes starting 3D B8 F3 96") << magic + QByteArray(28, 'x') << true;
    QTest::newRow("31 bytes with the magic") << magic + QByteArray(27, 'x') << false;
    // Long enough, but the magic is reversed. A check that read it as a number in the wrong byte
    // order would let it through.
    QTest::newRow("32 bytes starting 96 F3 B8 3D") << QByteArray::fromHex("96F3B83D") + QByteArray(28, 'x') << false;
    // Also 32 bytes in all, so only the position of the magic is wrong.
    QTest::newRow("magic one byte late") << QByteArray(1, '\0') + magic + QByteArray(27, 'x') << false;
    QTest::newRow("4 KiB image") << makeImage(4096) << true;
    QTest::newRow("empty") << QByteArray() << false;
}

void FirmwareUploadTest::headerCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(FirmwareImage::hasHeader(bytes), valid);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed first, so that the bytes are on disk when the file is read through its path.
    f.close();
    // The check on bytes in memory and the check on a file have to agree for each row.
    QCOMPARE(FirmwareImage::fileHasHeader(path), valid);
    // A file that does not exist counts as having no header.
    QVERIFY(!FirmwareImage::fileHasHeader(dir.filePath(QStringLiteral("missing.bin"))));
}

void FirmwareUploadTest::wholeNumbers_data()
{
    QTest::addColumn<OscArg>("arg");
    QTest::addColumn<int>("expected");  // -999: not a whole number
    QTest::newRow("integer 512") << OscArg(512) << 512;
    QTest::newRow("real 2.9 -> 2") << OscArg(2.9) << 2;
    // Cut towards zero; rounding down would give -3.
    QTest::newRow("real -2.9 -> -2") << OscArg(-2.9) << -2;
    QTest::newRow("real 0.0 -> 0") << OscArg(0.0) << 0;
    QTest::newRow("NaN") << OscArg(std::numeric_limits<double>::quiet_NaN()) << -999;
    QTest::newRow("infinity") << OscArg(std::numeric_limits<double>::infinity()) << -999;
    // The largest 32-bit signed value is 2147483647, so 3000000000 has to be refused, not wrapped
    // or clamped. The next row asks the same of an integer.
    QTest::newRow("real 3e9 past int32") << OscArg(3e9) << -999;
    QTest::newRow("integer 2^40") << OscArg(qint64(1) << 40) << -999;
    // Text is not parsed even when it spells a number, and a boolean is not taken as 0 or 1. The
    // acknowledgement rows in failureTexts depend on this for text.
    QTest::newRow("text \"0\"") << OscArg(QStringLiteral("0")) << -999;
    QTest::newRow("boolean") << OscArg(true) << -999;
}

void FirmwareUploadTest::wholeNumbers()
{
    QFETCH(OscArg, arg);
    QFETCH(int, expected);
    const std::optional<qint32> got = velto::wholeNumber(arg);
    QCOMPARE(got.value_or(-999), expected);
}

void FirmwareUploadTest::crcCheckValue()
{
    const QByteArray digits("123456789");
    // The well-known CRC-32 result for these nine digits. Both sides are held to it, because
    // comparing them only with each other would miss a mistake they share.
    QCOMPARE(FirmwareImage::crc32(digits), 0xCBF43926u);
    QCOMPARE(SimFirmware::crc32(digits), 0xCBF43926u);
}

void FirmwareUploadTest::imageIsCutIntoChunks_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("deviceSize");  // 0: the begin acknowledgement names none
    QTest::addColumn<QList<int>>("chunks");
    // 2 x 1024 = 2048, which leaves 452 for the last chunk.
    QTest::newRow("2500 bytes at the default 1024") << 2500 << 0 << QList<int>{1024, 1024, 452};
    QTest::newRow("2500 bytes after a negotiated 512") << 2500 << 512 << QList<int>{512, 512, 512, 512, 452};
    // The size divides evenly, and no empty third chunk may follow.
    QTest::newRow("exactly two chunks") << 2048 << 0 << QList<int>{1024, 1024};
    QTest::newRow("smaller than one chunk") << 40 << 0 << QList<int>{40};
    // Here the list is 33 entries of the value 1. The image needs at least 32 bytes to pass the
    // header check.
    QTest::newRow("chunk size 1") << 33 << 1 << QList<int>(33, 1);
    // The limit is 65471 bytes, as the range texts in failureTexts_data show, so 70000 bytes leave
    // 4529 for the second chunk.
    QTest::newRow("largest chunk that fits a datagram")
        << 70000 << FirmwareUpload::kMaxChunkSize << QList<int>{FirmwareUpload::kMaxChunkSize, 70000 - FirmwareUpload::kMaxChunkSize};
}

void FirmwareUploadTest::imageIsCutIntoChunks()
{
    QFETCH(int, imageSize);
    QFETCH(int, deviceSize);
    QFETCH(QList<int>, chunks);

    Bench b;
    QVERIFY(b.connect());
    // With 0 the simulator is left as it is, so its acknowledgement names no size and the upload
    // keeps its own default.
    if (deviceSize > 0)
        b.firmware->setChunkSize(deviceSize);
    const QByteArray image = makeImage(imageSize);
    // Connected before the run, so that the two reports at 0 are caught as well.
    QSignalSpy progress(b.upload.get(), &FirmwareUpload::progressChanged);

    const FirmwareResult result = b.run(b.file(image));

    QVERIFY2(result.ok(), qPrintable(result.error()));
    QCOMPARE(b.firmware->chunkSizes(), chunks);
    QVERIFY(b.firmware->installed());
    QCOMPARE(b.firmware->installedDigest(), sha256(image));
    QCOMPARE(b.upload->stage(), FirmwareStage::done);
    // 0 of 0 before the read, 0 of the size after it, then each chunk's end.
    QList<qint64> sent;
    for (const auto& call : progress)
        sent << call.at(0).toLongLong();
    QList<qint64> expected{0, 0};
    qint64 end = 0;
    // A running total: chunks of 1024, 1024 and 452 give 1024, 2048 and 2500 after the two zeros.
    for (int c : chunks)
        expected << (end += c);
    QCOMPARE(sent, expected);
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(imageSize));
}

void FirmwareUploadTest::chunkSizeStaysForLaterUploads()
{
    Bench b;
    QVERIFY(b.connect());
    const QString path = b.file(makeImage(2500));
    b.firmware->setChunkSize(512);
    QVERIFY(b.run(path).ok());
    // The next device acknowledgement is just [0]: the 512 stays.
    b.firmware->setChunkSize(std::nullopt);
    QVERIFY(b.run(path).ok());
    QCOMPARE(b.upload->chunkSize(), 512);
    // One upload's five chunks, not ten: the list is expected to cover the latest upload alone.
    QCOMPARE(b.firmware->chunkSizes(), (QList<int>{512, 512, 512, 512, 452}));
    // Refused sizes change nothing.
    b.firmware->setChunkSize(0);
    // The upload fails on the size 0, and the 512 from before has to survive that, with no return
    // to the default.
    QVERIFY(!b.run(path).ok());
    QCOMPARE(b.upload->chunkSize(), 512);
}

void FirmwareUploadTest::uploadsOnTheEventLoopsOwnClock()
{
    Bench b;
    QVERIFY(b.connect());
    // Gets the bench's network but no clock. The bench's own upload stays idle meanwhile.
    FirmwareUpload own;  // its waits on real timers, as in the program
    own.setNetwork(&b.network);
    const QByteArray image = makeImage(5000);
    auto task = own.run(b.file(image));
    // Runs the event loop in real time and asks again until the task is finished. The fake clock
    // does not move here, so the upload cannot depend on it.
    QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, velto::test::kSocketWaitMs));
    const FirmwareResult result = QCoro::waitFor(task);
    QVERIFY2(result.ok(), qPrintable(result.error()));
    QCOMPARE(b.firmware->installedDigest(), sha256(image));
}

void FirmwareUploadTest::wireFormat()
{
    Bench b;
    QVERIFY(b.connect());
    const QByteArray image = makeImage(2500, 99);
    QVERIFY(b.run(b.file(image)).ok());

    const QList<SimMessage> messages = b.firmwareMessages();
    QStringList order;
    // The first 10 characters are "/firmware/", so "/firmware/begin" with tags "ib" becomes "begin
    // ib". The end has no arguments, which leaves a trailing space.
    for (const SimMessage& m : messages)
        order << m.address.mid(10) + u' ' + m.typeTags;
    // The full order on the wire: begin with size and digest, three chunks with index, CRC and
    // data, then the end. A repeated message would show up here too.
    QCOMPARE(order, (QStringList{"begin ib", "chunk iib", "chunk iib", "chunk iib", "end "}));
    QCOMPARE(messages[0].args[0].toInt(), 2500);
    QCOMPARE(messages[0].args[1].toByteArray(), sha256(image));
    for (int i = 0; i < 3; ++i) {
        const SimMessage& chunk = messages[1 + i];
        QCOMPARE(chunk.args[0].toInt(), i);
        // mid() stops at the end of the image, so for i = 2 it gives the remaining 452 bytes.
        const QByteArray data = image.mid(i * 1024, 1024);
        QCOMPARE(chunk.args[2].toByteArray(), data);
        // The CRC arrives as its 32-bit pattern: a signed reader may see it negative.
        QCOMPARE(chunk.args[1].toInt(), qint32(SimFirmware::crc32(data)));
        // Each chunk travels as a message of its own.
        QVERIFY(!chunk.inBundle);
    }
}

void FirmwareUploadTest::failureTexts_data()
{
    // Selects which simulator call failureTexts() makes, and with it how the args column is read.
    QTest::addColumn<QString>("fault");  // status, args, error, silence, size
    QTest::addColumn<Step>("step");
    // Chunk number counted from 0; begin and end have none and use -1.
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QVariantList>("args");  // status: {status}; error: {address, text...}; size: {size}
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("messagesSent");  // to "/firmware/...", the failing one included
    QTest::addColumn<int>("failsAtMs");     // fake time of the failure, -1: at once
    QTest::addColumn<FirmwareError>("reason");

    // Refusals and timeouts at begin carry this prefix. Texts sent by the device do not, as the
    // "busy" row shows.
    const QString begin = QStringLiteral("Firmware begin failed: ");
    QTest::newRow("begin refused") << "status" << Step::begin << -1 << QVariantList{3} << begin + "Begin failed (status=3)" << 1 << -1 << FirmwareError::refused;
    // A missing status is reported as -1, while a status of the wrong type, as in the next row, is
    // reported with the arguments as they came.
    QTest::newRow("begin ack without arguments") << "args" << Step::begin << -1 << QVariantList{} << begin + "Begin failed (status=-1)" << 1 << -1 << FirmwareError::refused;
    QTest::newRow("begin ack with a text status") << "args" << Step::begin << -1 << QVariantList{"ok"} << begin + "Bad ack_begin args: [ok]" << 1 << -1 << FirmwareError::refused;
    QTest::newRow("begin ack with a text chunk size") << "args" << Step::begin << -1 << QVariantList{0, "big"} << begin + "Bad ack_begin args: [0, big]" << 1 << -1 << FirmwareError::refused;
    QTest::newRow("begin ack with chunk size 0") << "size" << Step::begin << -1 << QVariantList{0} << begin + "Chunk size 0 out of range (1 to 65471)" << 1 << -1 << FirmwareError::refused;
    QTest::newRow("begin ack with a negative chunk size") << "size" << Step::begin << -1 << QVariantList{-512} << begin + "Chunk size -512 out of range (1 to 65471)" << 1 << -1 << FirmwareError::refused;
    // One past the largest size allowed. A size out of range fails the upload although the status
    // is 0; it is not clamped.
    QTest::newRow("begin ack with a chunk past a datagram") << "size" << Step::begin << -1 << QVariantList{65472} << begin + "Chunk size 65472 out of range (1 to 65471)" << 1 << -1 << FirmwareError::refused;
    QTest::newRow("begin never acknowledged") << "silence" << Step::begin << -1 << QVariantList{} << begin + "no acknowledgement within 3 s" << 1 << 3000 << FirmwareError::timeout;
    // Three messages: begin, chunk 0 and the refused chunk 1.
    QTest::newRow("chunk 1 refused") << "status" << Step::chunk << 1 << QVariantList{4} << "Chunk 1 not acknowledged: Chunk 1 failed (status=4)" << 3 << -1 << FirmwareError::refused;
    QTest::newRow("chunk ack with only the index") << "args" << Step::chunk << 0 << QVariantList{0} << "Chunk 0 not acknowledged: Chunk 0 failed (status=-1)" << 2 << -1 << FirmwareError::refused;
    // An acknowledgement for index 7 is passed over, not taken as a failure, so chunk 0 goes on
    // waiting until its 2 s are up. The text "0" in the next row matches no index either.
    QTest::newRow("chunk ack for another index") << "args" << Step::chunk << 0 << QVariantList{7, 0} << "Chunk 0 not acknowledged: no acknowledgement within 2 s" << 2 << 2000 << FirmwareError::timeout;
    QTest::newRow("chunk ack with text arguments") << "args" << Step::chunk << 0 << QVariantList{"0", "0"} << "Chunk 0 not acknowledged: no acknowledgement within 2 s" << 2 << 2000 << FirmwareError::timeout;
    // Each chunk has its own 2 s, counted from its own sending. The two acknowledged chunks before
    // it use up next to no fake time.
    QTest::newRow("chunk 2 never acknowledged") << "silence" << Step::chunk << 2 << QVariantList{} << "Chunk 2 not acknowledged: no acknowledgement within 2 s" << 4 << 2000 << FirmwareError::timeout;
    // Five messages: begin, three chunks and the end.
    QTest::newRow("end refused") << "status" << Step::end << -1 << QVariantList{7} << "Finalize failed: End failed (status=7)" << 5 << -1 << FirmwareError::refused;
    QTest::newRow("end ack without arguments") << "args" << Step::end << -1 << QVariantList{} << "Finalize failed: End failed (status=-1)" << 5 << -1 << FirmwareError::refused;
    QTest::newRow("end ack with text") << "args" << Step::end << -1 << QVariantList{"done"} << "Finalize failed: Bad ack_end args: [done]" << 5 << -1 << FirmwareError::refused;
    QTest::newRow("end never acknowledged") << "silence" << Step::end << -1 << QVariantList{} << "Finalize failed: no acknowledgement within 3 s" << 5 << 3000 << FirmwareError::timeout;
    QTest::newRow("/error during the chunks") << "error" << Step::chunk << 1 << QVariantList{"/error", "flash write failed"} << "flash write failed" << 3 << -1 << FirmwareError::deviceError;
    // With no text from the device, a fixed one takes its place.
    QTest::newRow("/firmware/error without text") << "error" << Step::chunk << 0 << QVariantList{"/firmware/error"} << "Firmware error" << 2 << -1 << FirmwareError::deviceError;
    QTest::newRow("/error while finalizing") << "error" << Step::end << -1 << QVariantList{"/error", "bad signature"} << "bad signature" << 5 << -1 << FirmwareError::deviceError;
    QTest::newRow("/error during begin") << "error" << Step::begin << -1 << QVariantList{"/error", "busy"} << "busy" << 1 << -1 << FirmwareError::deviceError;
}

void FirmwareUploadTest::failureTexts()
{
    QFETCH(QString, fault);
    QFETCH(Step, step);
    QFETCH(int, chunk);
    QFETCH(QVariantList, args);
    QFETCH(QString, message);
    QFETCH(int, messagesSent);
    QFETCH(int, failsAtMs);
    QFETCH(FirmwareError, reason);

    Bench b;
    QVERIFY(b.connect());
    // Here args holds just the status. For "args" it is the whole acknowledgement.
    if (fault == QLatin1String("status"))
        b.firmware->failWith(step, args[0].toInt(), chunk);
    else if (fault == QLatin1String("args"))
        b.firmware->answerWith(step, args, chunk);
    else if (fault == QLatin1String("error"))
        b.firmware->errorInstead(step, args[0].toString(), args.mid(1), chunk);
    else if (fault == QLatin1String("silence"))
        b.firmware->silenceAt(step, chunk);
    else
        b.firmware->setChunkSize(args[0].toInt());
    // The spies start after connecting, so they see only what the upload causes.
    QSignalSpy stages(b.upload.get(), &FirmwareUpload::stageChanged);
    QSignalSpy dropped(&b.network, &Network::dropped);

    const FirmwareResult result = b.run(b.file(makeImage(2500)));

    QVERIFY(!result.ok());
    QCOMPARE(result.reason(), reason);
    QCOMPARE(result.error(), message);
    const qint64 at = b.msSinceStart();
    // "At once" means under 100 ms, not 0, because each step moves the clock by 10 ms even when
    // the answer is already there.
    if (failsAtMs < 0)
        QVERIFY2(at < 100, qPrintable(QString::number(at)));
    else
        QVERIFY2(at >= failsAtMs && at <= failsAtMs + 20, qPrintable(QString::number(at)));
    // Nothing is retried and nothing follows the failed step.
    for (int i = 0; i < 50; ++i)
        b.step(100ms);
    QCOMPARE(b.firmwareMessages().size(), messagesSent);
    QVERIFY(!b.firmware->installed());
    QCOMPARE(b.upload->stage(), FirmwareStage::error);
    QCOMPARE(qvariant_cast<FirmwareStage>(stages.last().at(0)), FirmwareStage::error);
    QVERIFY(!b.upload->isRunning());
    // A failed upload does not keep the link quiet.
    QCOMPARE(dropped.count(), 0);
}

void FirmwareUploadTest::readFailures_data()
{
    QTest::addColumn<QString>("what");
    // Only the start of the text is compared, because the reason for a failed read follows it and
    // can vary.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<FirmwareError>("reason");
    QTest::newRow("not connected") << "offline" << "Not connected to device" << FirmwareError::notConnected;
    QTest::newRow("file gone since it was chosen") << "missing" << "Failed to read file: " << FirmwareError::unreadable;
    QTest::newRow("file changed since it was chosen") << "changed" << FirmwareImage::kInvalidText
                                                      << FirmwareError::invalidImage;
}

void FirmwareUploadTest::readFailures()
{
    QFETCH(QString, what);
    QFETCH(QString, prefix);
    QFETCH(FirmwareError, reason);

    Bench b;
    QString path = b.file(makeImage(2500));
    if (what == QLatin1String("offline")) {
        // The simulator runs but nothing connects to it.
        QVERIFY(b.sim.start());
    } else {
        QVERIFY(b.connect());
        if (what == QLatin1String("missing"))
            path = b.dir.filePath(QStringLiteral("gone.bin"));
        else
            path = b.file(QByteArray(2500, 'x'));
    }
    const FirmwareResult result = b.run(path);
    QVERIFY(!result.ok());
    QCOMPARE(result.reason(), reason);
    QVERIFY2(result.error().startsWith(prefix), qPrintable(result.error()));
    // Connection, file and header are all checked before the first message, so the device never
    // sees a begin that cannot be followed up.
    QVERIFY(b.firmwareMessages().isEmpty());
}

void FirmwareUploadTest::deviceErrorOutsideUploadChangesNothing()
{
    Bench b;
    QVERIFY(b.connect());
    // Idle: nothing runs, nothing is told.
    QSignalSpy stages(b.upload.get(), &FirmwareUpload::stageChanged);
    QVERIFY(velto::test::pushAndWait(b.sim, QStringLiteral("/error"), {QStringLiteral("idle noise")}));
    b.step(10ms);
    QCOMPARE(stages.count(), 0);

    // Right after the end was acknowledged the device reboots and may
    // complain: the upload still succeeded.
    b.sim.addHandler(QStringLiteral("/firmware/end"), [fw = b.firmware](DeviceSim& s, const SimMessage& m) {
        // The ordinary handler runs first and acknowledges the end; the error follows from the
        // same call. Swapped, the error would arrive while the upload still waits, and that is a
        // failure.
        fw->handle(s, m);
        s.reply(m, QStringLiteral("/error"), {QStringLiteral("rebooting")});
        return true;
    });
    const FirmwareResult result = b.run(b.file(makeImage(2500)));
    QVERIFY2(result.ok(), qPrintable(result.error()));
    QCOMPARE(b.upload->stage(), FirmwareStage::done);
}

void FirmwareUploadTest::lateBeginAckStillSetsChunkSize()
{
    Bench b;
    QVERIFY(b.connect());
    b.firmware->silenceAt(Step::begin);
    const QString path = b.file(makeImage(2500));
    // The run has ended before the late answer is sent, so nothing is left waiting for it.
    QCOMPARE(b.run(path).error(), QStringLiteral("Firmware begin failed: no acknowledgement within 3 s"));
    // The answer comes after all; nobody waits, but its size is kept.
    QVERIFY(velto::test::pushAndWait(b.sim, QStringLiteral("/firmware/ack_begin"), {0, 256}));
    b.step(10ms);
    // The late answer was status 0 with size 256. Acknowledgements are therefore still listened to
    // after a failed upload, and the next one starts with chunks of 256.
    QCOMPARE(b.upload->chunkSize(), 256);
}

void FirmwareUploadTest::linkSurvivesNinetySecondsAfterEnd()
{
    Bench b;
    QVERIFY(b.connect());
    QSignalSpy dropped(&b.network, &Network::dropped);
    // The quiet time starts as the end is acknowledged, just before done.
    std::chrono::microseconds endAt{0};
    QObject::connect(b.upload.get(), &FirmwareUpload::stageChanged, [&](FirmwareStage stage) {
        // Taken from the signal, because run() may return a step later and the time measured from
        // there would come out too short.
        if (stage == FirmwareStage::done)
            endAt = b.clock->now();
    });
    QVERIFY(b.run(b.file(makeImage(2500))).ok());
    // The device reboots and says nothing.
    b.sim.setSilent(true);
    // Worked out anew on each call from the current fake time, in whole milliseconds.
    const auto since = [&] { return (b.clock->now() - endAt).count() / 1000; };

    // Has to come before the message is logged. It also fails the test if the message never
    // appears, so the drop must come from the silence check.
    QTest::ignoreMessage(QtDebugMsg, "No msg received in 10s; disconnecting");
    // The last step starts below 89900 ms and adds 100, so it ends below 90000, still inside the
    // quiet time.
    while (since() < 89900)
        b.step(100ms);
    QCOMPARE(dropped.count(), 0);
    QVERIFY(b.network.isConnected());
    // Finer steps from here, to place the drop to within 10 ms. The 95 s limit ends the loop if
    // the link never drops.
    while (dropped.isEmpty() && since() < 95000)
        b.step(10ms);
    QCOMPARE(dropped.count(), 1);
    // Not before 90 s, and at most one second after it.
    QVERIFY2(since() >= 90000 && since() <= 91000, qPrintable(QString::number(since())));
}

void FirmwareUploadTest::lossyLinkNeverReportsFalseSuccess_data()
{
    QTest::addColumn<quint32>("seed");
    // Twelve fixed seeds, each a row of its own, so a failing loss pattern can be run again by
    // name.
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("10 %% loss both ways, seed %u", seed) << seed;
}

void FirmwareUploadTest::lossyLinkNeverReportsFalseSuccess()
{
    QFETCH(quint32, seed);
    Bench b;
    // Seeded before anything is sent, so the losses can be repeated for each row.
    b.sim.setRandomSeed(seed);
    QVERIFY(b.connect());
    // Loss starts after connecting, so the connection itself cannot fail. An upload is five
    // messages and five answers; with a tenth of each lost, all ten get through about 35 times in
    // 100 (0.9 to the power of 10), so both outcomes can be expected among the seeds.
    b.sim.setDropShare(0.1);
    b.sim.setAnswerDropShare(0.1);
    const QByteArray image = makeImage(2500, seed);

    const FirmwareResult result = b.run(b.file(image));

    // Either outcome passes. What may not happen is a success without the complete image on the
    // device.
    if (result.ok()) {
        QVERIFY(b.firmware->installed());
        QCOMPARE(b.firmware->installedDigest(), sha256(image));
        QVERIFY(result.error().isEmpty());
    } else {
        // Nothing is said here about what the device installed: when only the answer to the end is
        // lost, the device has the image although the upload reports a timeout.
        QCOMPARE(result.reason(), FirmwareError::timeout);
        // Static, so the pattern is built once for all rows. It leaves out refusals and device
        // errors, which loss alone must not cause.
        static const QRegularExpression clear(QStringLiteral(
            "^(Firmware begin failed|Chunk \\d+ not acknowledged|Finalize failed): no acknowledgement within \\d s$"));
        QVERIFY2(clear.match(result.error()).hasMatch(), qPrintable(result.error()));
    }
    // Both outcomes pass, so this line in the log is the only way to see which one a seed gave.
    qInfo("seed %u: %s", seed, result.ok() ? "uploaded" : qPrintable(result.error()));
}

void FirmwareUploadTest::flashTransfersWaitTheirTurn_data()
{
    QTest::addColumn<bool>("flashFirst");
    // The rows differ only in which transfer starts first; the expected order of traffic follows
    // from that.
    QTest::newRow("a flash write started during the upload waits") << false;
    QTest::newRow("the upload waits for a flash write") << true;
}

void FirmwareUploadTest::flashTransfersWaitTheirTurn()
{
    QFETCH(bool, flashFirst);
    Bench b;
    QVERIFY(b.connect());
    velto::sim::SimFlash* flash = velto::sim::installFlashHandlers(b.sim);
    const QString path = b.file(makeImage(2500));
    const QByteArray blob(3000, 'x');
    // On the same network as the upload, so the two transfers compete for one link.
    const velto::NorClient client(&b.network);

    // Whether the write succeeded: a task the loop below can wait on.
    const auto succeeded = [](QCoro::Task<velto::RequestResult<void>> task) -> QCoro::Task<bool> {
        // The task is a parameter, so it lives in the coroutine's own frame across the wait. The
        // lambda captures nothing, so the coroutine does not depend on the lambda object.
        co_return (co_await std::move(task)).ok();
    };
    // Both start empty because a task begins to run when it is created, and the order of creation
    // is what this test varies.
    std::optional<QCoro::Task<bool>> write;
    std::optional<QCoro::Task<FirmwareResult>> upload;
    if (flashFirst)
        write.emplace(succeeded(client.writeBlob(0x100000, blob)));
    upload.emplace(b.upload->run(path));
    if (!flashFirst)
        write.emplace(succeeded(client.writeBlob(0x100000, blob)));
    // Waits for both, since one of them is held back until the other is through. The limit is
    // again 200 s of fake time.
    for (int i = 0; i < 20000 && !(upload->isReady() && write->isReady()); ++i)
        b.step(10ms);
    // Checked first, because waitFor() on an unfinished task would wait on a fake clock that
    // nobody moves any more.
    QVERIFY(upload->isReady() && write->isReady());
    QVERIFY(QCoro::waitFor(*upload).ok());
    QVERIFY(QCoro::waitFor(*write));
    // Read from the simulator's flash, so a write that reported success without storing its bytes
    // would fail.
    QCOMPARE(flash->bytes(0x100000, int(blob.size())), blob);

    // Runs of one kind of traffic: the two never interleave.
    QStringList runs;
    for (const SimMessage& m : b.sim.received()) {
        // Messages of neither kind get an empty name and are skipped, so the link's own traffic
        // does not split a run.
        const QString kind = m.address.startsWith(QLatin1String("/firmware/")) ? QStringLiteral("firmware")
                             : m.address.contains(QLatin1String("/nor/"))       ? QStringLiteral("flash")
                                                                                : QString();
        // Only a change of kind adds an entry: flash, flash, firmware gives two runs. A message of
        // the first kind after the second had begun would add a third.
        if (!kind.isEmpty() && (runs.isEmpty() || runs.last() != kind))
            runs << kind;
    }
    // Exactly two runs, in the order in which the transfers were started.
    QCOMPARE(runs, flashFirst ? (QStringList{"flash", "firmware"}) : (QStringList{"firmware", "flash"}));
}

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(FirmwareUploadTest)
#include "tst_firmware_upload.moc"
