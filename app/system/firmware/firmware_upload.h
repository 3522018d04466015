#pragma once

// The firmware upload over the device link: "/firmware/begin" with the
// image's size and SHA-256, numbered "/firmware/chunk"s each with its CRC-32,
// and "/firmware/end", each acknowledged by the device with a status (0 is
// success). No widgets: the Setup page's card drives it and shows what it
// reports.
#include "app/link/device_requests.h"
#include "app/link/network_clock.h"
#include "app/formats/flash_map.h"
#include "app/formats/result.h"
#include "app/link/osc_subscription.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velto {

class FirmwareAck;
class Network;

enum class FirmwareStage { idle, uploading, finalizing, done, error };

// Why an upload ended without the device taking the image.
enum class FirmwareError {
    cancelled,    // the upload went away while it ran
    busy,         // another upload is running
    notConnected,
    tooLarge,     // larger than the device's flash
    unreadable,   // the file could not be read
    invalidImage, // no firmware header
    timeout,      // a step was not acknowledged in time
    refused,      // the device acknowledged a step with a failure
    deviceError,  // the device reported an error while a step ran
};

// The failure's text is what the user is told.
using FirmwareResult = Result<void, FirmwareError>;

class FirmwareUpload : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultChunkSize = 1024;
    // The largest chunk whose "/firmware/chunk" message (36 bytes around the
    // chunk, which goes out unpadded) fits one UDP datagram.
    static constexpr int kMaxDatagram = 65507;
    static constexpr int kChunkOverhead = 36;
    static constexpr int kMaxChunkSize = kMaxDatagram - kChunkOverhead;

    // No image the device can take is larger than its whole flash.
    static constexpr qint64 kMaxImageBytes = flash::kSize;
    // Why a file of `size` bytes is refused before it is read, or nothing.
    [[nodiscard]] static std::optional<QString> sizeRefusal(qint64 size);

    static constexpr std::chrono::milliseconds kBeginTimeout{3000};
    static constexpr std::chrono::milliseconds kChunkTimeout{2000};
    static constexpr std::chrono::milliseconds kEndTimeout{3000};

    inline static const QString kBegin = QStringLiteral("/firmware/begin");
    inline static const QString kChunk = QStringLiteral("/firmware/chunk");
    inline static const QString kEnd = QStringLiteral("/firmware/end");
    inline static const QString kAckBegin = QStringLiteral("/firmware/ack_begin");
    inline static const QString kAckChunk = QStringLiteral("/firmware/ack_chunk");
    inline static const QString kAckEnd = QStringLiteral("/firmware/ack_end");
    inline static const QString kStatus = QStringLiteral("/firmware/status");
    inline static const QString kFirmwareError = QStringLiteral("/firmware/error");
    inline static const QString kError = QStringLiteral("/error");

    // Registers the acknowledgement and error addresses and listens on them
    // until it is destroyed.
    explicit FirmwareUpload(QObject* parent = nullptr);
    ~FirmwareUpload() override;

    void setNetwork(Network* network);
    Network* network() const;
    // The acknowledgement waits run on this clock; by default the one the
    // parent's root shares.
    void setClock(std::shared_ptr<NetworkClock> clock) { m_clock = std::move(clock); }

    // What the device last asked for in a begin acknowledgement, else 1024.
    // It stays for later uploads.
    int chunkSize() const { return m_chunkSize; }
    bool isRunning() const { return m_running; }
    FirmwareStage stage() const { return m_stage; }
    qint64 bytesSent() const { return m_bytesSent; }
    qint64 totalSize() const { return m_totalSize; }

    // The whole upload of the image at `path` as one job: checks the link,
    // reads the file once (in steps, unless it is larger than any image), sends begin, every chunk and end, each after the
    // acknowledgement of the one before, and after the end lets the link
    // stay quiet for the device's reboot. Nothing is retried; a failure ends
    // it and the device is sent nothing more. A device error ("/error" or
    // "/firmware/error") before the end is acknowledged ends it with the
    // device's own text. Completes with a failure at once while another
    // upload of this object runs.
    QCoro::Task<FirmwareResult> run(QString path);

signals:
    // uploading once the link is up, finalizing after the last chunk, then
    // done or error when the job ends.
    void stageChanged(velto::FirmwareStage stage);
    // After the file was read (0 of its size), and after every acknowledged
    // chunk.
    void progressChanged(qint64 bytesSent, qint64 totalSize);

private:
    using Pending = std::shared_ptr<FirmwareAck>;

    static QCoro::Task<FirmwareResult> runJob(QPointer<FirmwareUpload> self, QString path);
    static QCoro::Task<FirmwareResult> uploadInTurn(QPointer<FirmwareUpload> self, DeviceRequests held, QString path);
    static QCoro::Task<FirmwareResult> upload(QPointer<FirmwareUpload> self, DeviceRequests held, QString path);
    static QCoro::Task<> waitFor(Pending ack, std::shared_ptr<NetworkClock> clock,
                                 std::chrono::milliseconds timeout);
    Pending freshAck(Pending FirmwareUpload::*slot);
    void setStage(FirmwareStage stage);
    void setProgress(qint64 sent, qint64 total);

    void onAckBegin(const OscArgs& args);
    void onAckChunk(const OscArgs& args);
    void onAckEnd(const OscArgs& args);
    void onErrorMessage(const OscArgs& args);

    QPointer<Network> m_network;
    std::shared_ptr<NetworkClock> m_clock;
    int m_chunkSize = kDefaultChunkSize;
    bool m_running = false;
    FirmwareStage m_stage = FirmwareStage::idle;
    qint64 m_bytesSent = 0;
    qint64 m_totalSize = 0;
    // From the start of the upload until the device acknowledged the end.
    bool m_hearsDeviceErrors = false;
    // Set by the device's error message meanwhile.
    std::optional<QString> m_deviceError;
    // A fresh one just before each request; each is settled at most once.
    Pending m_begin;
    Pending m_chunk;
    Pending m_end;
    int m_currentChunk = -1;

    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
};

} // namespace velto
