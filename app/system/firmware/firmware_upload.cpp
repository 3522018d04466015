/*
 * Sends a firmware image to the device in strict request and answer steps, as a chain of
 * coroutines. A run takes the device's exclusive turn, reads and checks the file, then sends
 * begin, the chunks and end, putting a fresh acknowledgement object in place before each send and
 * waiting on it. The listeners run separately: they settle the pending object from the device's
 * answers, which wakes the coroutine. The coroutines are static and hold the upload through a
 * QPointer, so it may be deleted during a wait; they test it after each wait and then end as
 * cancelled.
 */
#include "app/system/firmware/firmware_upload.h"

#include "app/link/debug_log.h"
#include "app/link/device_requests.h"
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/formats/firmware_image.h"
#include "app/storage/chosen_file.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QMetaObject>

#include <algorithm>

namespace velto {

// One acknowledgement awaited: settled at most once, with success or a
// failure text. A time-out wakes the wait but leaves it unsettled, so a late
// answer still lands (a late begin still sets the chunk size).
class FirmwareAck : public QObject {
    Q_OBJECT
public:
    bool isSettled() const { return m_settled; }
    const std::optional<QString>& failure() const { return m_failure; }

    void succeed() { settle(std::nullopt); }
    void fail(const QString& reason) { settle(reason); }
    // The wait resumes in a later turn of the loop, never inside the
    // registry's dispatch or a timer's own callback.
    void wakeLater()
    {
        // The ack is the context object, so a wake still queued when it is destroyed is dropped.
        QMetaObject::invokeMethod(this, [this] { emit wake(); }, Qt::QueuedConnection);
    }

signals:
    void wake();

private:
    void settle(std::optional<QString> failure)
    {
        // The first outcome wins: an error that arrives after a success, or a repeated answer,
        // changes nothing.
        if (m_settled)
            return;
        m_settled = true;
        m_failure = std::move(failure);
        wakeLater();
    }

    bool m_settled = false;
    std::optional<QString> m_failure;
};

namespace {

const QString kCancelled = QStringLiteral("Firmware upload cancelled");

bool isUnsettled(const std::shared_ptr<FirmwareAck>& ack)
{
    // A slot is null until its step is first requested, so an answer that comes before that counts
    // as not awaited.
    return ack && !ack->isSettled();
}

QString argsWritten(const OscArgs& args)
{
    return u'[' + oscArgsText(args) + u']';
}

QString timeoutText(std::chrono::milliseconds timeout)
{
    return QStringLiteral("no acknowledgement within %1 s").arg(double(timeout.count()) / 1000.0);
}

FirmwareResult cancelled()
{
    return FirmwareResult(FirmwareError::cancelled, kCancelled);
}

// A refused send is not looked at: its wait simply runs out.
void sendStep(const DeviceRequests& held, const QString& address, const OscArgs& args)
{
    // Only a message that could not be built is logged here; the caller learns of any failed send
    // through the time-out.
    RequestResult<void> sent = held.sendNow(address, args);
    if (!sent && sent.reason() == RequestError::notBuildable)
        debugPrint(QStringLiteral("OSC send failed: %1").arg(sent.error()));
}

// Clears the running flag however the job ends.
class RunningMark {
public:
    explicit RunningMark(QPointer<FirmwareUpload> upload, bool* running)
        : m_upload(std::move(upload))
        , m_running(running)
    {
        *m_running = true;
    }
    ~RunningMark()
    {
        // The flag is a member of the upload, so the pointer to it is valid only while the upload
        // lives.
        if (m_upload)
            *m_running = false;
    }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    QPointer<FirmwareUpload> m_upload;
    bool* m_running;
};

} // namespace

FirmwareUpload::FirmwareUpload(QObject* parent)
    : QObject(parent)
    , m_clock(SharedObjects::clockOf(qobject_cast<QWidget*>(parent)))
{
    auto& registry = OscRegistry::instance();
    for (const QString& address : {kAckBegin, kAckChunk, kAckEnd, kStatus, kFirmwareError, kError})
        registry.registerAddress(address);
    m_listeners.add(kAckBegin, OscListener::bind(this, &FirmwareUpload::onAckBegin));
    m_listeners.add(kAckChunk, OscListener::bind(this, &FirmwareUpload::onAckChunk));
    m_listeners.add(kAckEnd, OscListener::bind(this, &FirmwareUpload::onAckEnd));
    m_listeners.add(kFirmwareError, OscListener::bind(this, &FirmwareUpload::onErrorMessage));
    m_listeners.add(kError, OscListener::bind(this, &FirmwareUpload::onErrorMessage));
}

FirmwareUpload::~FirmwareUpload() = default;

void FirmwareUpload::setNetwork(Network* network)
{
    m_network = network;
}

Network* FirmwareUpload::network() const
{
    return m_network;
}

std::optional<QString> FirmwareUpload::sizeRefusal(qint64 size)
{
    // The limit itself is still accepted. In the message the limit is shifted right by 20 bits to
    // turn bytes into MiB.
    if (size <= kMaxImageBytes)
        return std::nullopt;
    return QStringLiteral("The selected file is %1, larger than the %2 MiB a VELTO firmware image can be.")
        .arg(byteCountText(size))
        .arg(kMaxImageBytes >> 20);
}

QCoro::Task<FirmwareResult> FirmwareUpload::run(QString path)
{
    return runJob(QPointer<FirmwareUpload>(this), std::move(path));
}

QCoro::Task<FirmwareResult> FirmwareUpload::runJob(QPointer<FirmwareUpload> self, QString path)
{
    if (!self)
        co_return cancelled();
    // Tested before the mark is made, as the mark of a rejected second run would clear the flag of
    // the first one when it went.
    if (self->m_running)
        co_return FirmwareResult(FirmwareError::busy, QStringLiteral("A firmware upload is already running"));
    // Lives in this coroutine's frame, so the upload counts as running while it still waits for
    // its turn, too.
    const RunningMark running(self, &self->m_running);
    // The upload holds the device's one request turn throughout, so no flash
    // operation interleaves with it.
    const DeviceRequests requests(self->m_network);
    // The captures are passed on by value, so the coroutine's frame owns its copies and does not
    // depend on this lambda.
    auto job = [self, path = std::move(path)](DeviceRequests& held) { return uploadInTurn(self, held, path); };
    co_return co_await requests.exclusive(std::move(job));
}

QCoro::Task<FirmwareResult> FirmwareUpload::uploadInTurn(QPointer<FirmwareUpload> self, DeviceRequests held,
                                                         QString path)
{
    if (!self)
        co_return cancelled();
    // An error kept from the previous run would otherwise end this one at its first step.
    self->m_deviceError.reset();
    FirmwareResult result = co_await upload(self, std::move(held), std::move(path));
    if (self) {
        // The state is reset before the stage is announced, so slots of stageChanged find the
        // device errors already switched off. Each result passes through here, so a missing
        // connection also ends in the error stage.
        self->m_hearsDeviceErrors = false;
        self->m_currentChunk = -1;
        self->setStage(result.ok() ? FirmwareStage::done : FirmwareStage::error);
    }
    co_return result;
}

QCoro::Task<FirmwareResult> FirmwareUpload::upload(QPointer<FirmwareUpload> self, DeviceRequests held, QString path)
{
    const QPointer<Network> network = held.network();
    // Copied out so that the waits keep the clock alive even if the upload is deleted or given
    // another one.
    const std::shared_ptr<NetworkClock> clock = self->m_clock;
    if (!network || !network->isConnected())
        co_return FirmwareResult(FirmwareError::notConnected, QStringLiteral("Not connected to device"));

    self->m_hearsDeviceErrors = true;
    self->setStage(FirmwareStage::uploading);
    self->setProgress(0, 0);

    // The bytes are read once: the size announced, the digest and every
    // chunk come from them, whatever happens to the file meanwhile.
    const auto sizeText = [](qint64 size) { return sizeRefusal(size).value_or(QString()); };
    const ChosenFileResult file = co_await readChosenFile(path, kMaxImageBytes, sizeText);
    if (!self)
        co_return cancelled();
    if (!file.ok()) {
        // Too large keeps its own reason and its ready-made text; other read failures share one
        // reason and get a prefix.
        if (file.reason() == ChosenFileError::tooLarge)
            co_return FirmwareResult(FirmwareError::tooLarge, file.error());
        co_return FirmwareResult(FirmwareError::unreadable, QStringLiteral("Failed to read file: ") + file.error());
    }
    const QByteArray& image = file.value();
    // Checked again on what is sent: the file may have changed since it was chosen.
    if (!FirmwareImage::hasHeader(image))
        co_return FirmwareResult(FirmwareError::invalidImage, FirmwareImage::kInvalidText);
    const qint64 total = image.size();
    self->setProgress(0, total);
    const QByteArray digest = QCryptographicHash::hash(image, QCryptographicHash::Sha256);

    // A device error settles whatever is pending with its own text; that
    // text then ends the upload as it stands.
    const auto failure = [&self](const Pending& ack, std::chrono::milliseconds timeout,
                                 const QString& prefix) -> std::optional<Failure<FirmwareError>> {
        // Comes first because a device error also settles the pending ack as failed; tested later,
        // it would be reported as a refusal with the step's prefix.
        if (self->m_deviceError)
            return Failure<FirmwareError>{FirmwareError::deviceError, *self->m_deviceError};
        // The wait has ended, so an ack that is still unsettled means that the timer woke it.
        if (!ack->isSettled())
            return Failure<FirmwareError>{FirmwareError::timeout, prefix + timeoutText(timeout)};
        if (ack->failure())
            return Failure<FirmwareError>{FirmwareError::refused, prefix + *ack->failure()};
        return std::nullopt;
    };

    // Created before the send, so that the answer finds an unsettled ack to land in.
    Pending begin = self->freshAck(&FirmwareUpload::m_begin);
    sendStep(held, kBegin, {total, digest});
    co_await waitFor(begin, clock, kBeginTimeout);
    if (!self)
        co_return cancelled();
    if (auto failed = failure(begin, kBeginTimeout, QStringLiteral("Firmware begin failed: ")))
        co_return FirmwareResult(*failed);

    // Read only now, since the begin acknowledgement may have changed it; the whole image is cut
    // with this one value.
    const qint64 chunkSize = self->m_chunkSize;
    int index = 0;
    // The last chunk may be shorter: 2500 bytes in chunks of 1024 go out as chunk 0 (0 to 1024),
    // chunk 1 (1024 to 2048) and chunk 2 (2048 to 2500, 452 bytes).
    for (qint64 offset = 0; offset < total; offset += chunkSize, ++index) {
        const qint64 end = std::min(offset + chunkSize, total);
        const QByteArray chunk = image.mid(offset, end - offset);
        const quint32 crc = FirmwareImage::crc32(chunk);
        // Must be set before the send, as onAckChunk drops answers for any other index.
        self->m_currentChunk = index;
        Pending ack = self->freshAck(&FirmwareUpload::m_chunk);
        sendStep(held, kChunk, {index, crc, chunk});
        co_await waitFor(ack, clock, kChunkTimeout);
        if (!self)
            co_return cancelled();
        if (auto failed = failure(ack, kChunkTimeout, QStringLiteral("Chunk %1 not acknowledged: ").arg(index)))
            co_return FirmwareResult(*failed);
        self->setProgress(end, total);
    }
    self->m_currentChunk = -1;

    self->setStage(FirmwareStage::finalizing);
    Pending endAck = self->freshAck(&FirmwareUpload::m_end);
    sendStep(held, kEnd, {});
    co_await waitFor(endAck, clock, kEndTimeout);
    if (!self)
        co_return cancelled();
    if (auto failed = failure(endAck, kEndTimeout, QStringLiteral("Finalize failed: ")))
        co_return FirmwareResult(*failed);

    // The device reboots now; its silence must not drop the link.
    if (network)
        network->suppressTimeoutsFor();
    co_return FirmwareResult();
}

// Returns when the ack settles or the time runs out, without saying which; the caller looks at the
// ack. The frame holds the ack by shared pointer, so the raw pointer in the timer's callback stays
// valid, and the timer is destroyed with the frame before it.
QCoro::Task<> FirmwareUpload::waitFor(Pending ack, std::shared_ptr<NetworkClock> clock,
                                      std::chrono::milliseconds timeout)
{
    // A settled ack may have sent its wake already, and waiting for another would last until the
    // time-out. Between this test and the wait below no queued wake can be delivered, so none is
    // missed.
    if (ack->isSettled())
        co_return;
    FirmwareAck* target = ack.get();
    const std::unique_ptr<NetworkTimer> timer = clock->createTimer([target] { target->wakeLater(); });
    timer->start(timeout, false);
    co_await qCoro(target, &FirmwareAck::wake);
}

FirmwareUpload::Pending FirmwareUpload::freshAck(Pending FirmwareUpload::*slot)
{
    // Replacing the slot detaches the earlier ack: answers now settle the new one, while a wait on
    // the old one keeps it alive.
    this->*slot = std::make_shared<FirmwareAck>();
    return this->*slot;
}

void FirmwareUpload::setStage(FirmwareStage stage)
{
    m_stage = stage;
    emit stageChanged(stage);
}

void FirmwareUpload::setProgress(qint64 sent, qint64 total)
{
    m_bytesSent = sent;
    m_totalSize = total;
    emit progressChanged(sent, total);
}

void FirmwareUpload::onAckBegin(const OscArgs& args)
{
    if (!isUnsettled(m_begin))
        return;
    // An acknowledgement without arguments counts as status -1 and so fails; an argument that is
    // not a whole number gives no status and is reported as bad.
    const std::optional<qint32> status = args.isEmpty() ? std::optional<qint32>(-1) : wholeNumber(args[0]);
    // An answer with only a status keeps the chunk size in force, which may come from an earlier
    // upload.
    const std::optional<qint32> size = args.size() >= 2 ? wholeNumber(args[1]) : std::optional<qint32>(m_chunkSize);
    if (!status || !size) {
        m_begin->fail(QStringLiteral("Bad ack_begin args: ") + argsWritten(args));
        return;
    }
    if (*status != 0) {
        m_begin->fail(QStringLiteral("Begin failed (status=%1)").arg(*status));
        return;
    }
    // Below 1 the upload would never end; above the limit a chunk would not
    // fit its datagram.
    if (*size < 1 || *size > kMaxChunkSize) {
        m_begin->fail(QStringLiteral("Chunk size %1 out of range (1 to %2)").arg(*size).arg(kMaxChunkSize));
        return;
    }
    // Stored before the ack succeeds, so the resumed upload reads the new size.
    m_chunkSize = *size;
    m_begin->succeed();
}

void FirmwareUpload::onAckChunk(const OscArgs& args)
{
    if (!isUnsettled(m_chunk))
        return;
    const std::optional<qint32> index = args.isEmpty() ? std::optional<qint32>(-1) : wholeNumber(args[0]);
    const std::optional<qint32> status = args.size() >= 2 ? wholeNumber(args[1]) : std::optional<qint32>(-1);
    // An answer for another chunk is ignored instead of failing the step: a repeated answer for
    // chunk 4 while 5 is awaited leaves the wait running. A missing index becomes -1, which
    // matches no chunk being sent, while a missing status becomes -1 and fails the chunk.
    if (!index || !status || *index != m_currentChunk)
        return;
    if (*status != 0)
        m_chunk->fail(QStringLiteral("Chunk %1 failed (status=%2)").arg(*index).arg(*status));
    else
        m_chunk->succeed();
}

void FirmwareUpload::onAckEnd(const OscArgs& args)
{
    if (!isUnsettled(m_end))
        return;
    // As with begin, an answer without arguments is read as status -1, a failure.
    const std::optional<qint32> status = args.isEmpty() ? std::optional<qint32>(-1) : wholeNumber(args[0]);
    if (!status) {
        m_end->fail(QStringLiteral("Bad ack_end args: ") + argsWritten(args));
        return;
    }
    if (*status != 0) {
        m_end->fail(QStringLiteral("End failed (status=%1)").arg(*status));
        return;
    }
    // From here the device is rebooting; its errors no longer end the upload.
    m_hearsDeviceErrors = false;
    m_end->succeed();
}

void FirmwareUpload::onErrorMessage(const OscArgs& args)
{
    if (!m_running || !m_hearsDeviceErrors)
        return;
    const QString message = args.isEmpty() ? QStringLiteral("Firmware error") : args[0].toText();
    // Kept apart from the acks, since the upload reports this text without a step prefix.
    m_deviceError = message;
    // Slots that are null or already settled are passed over, so in practice this wakes the step
    // being waited for.
    for (const Pending& ack : {m_begin, m_chunk, m_end})
        if (isUnsettled(ack))
            ack->fail(message);
}

} // namespace velto

#include "firmware_upload.moc"
