#pragma once

// The device's firmware family for the simulator. It takes an image as the
// device does and checks it on its own (its CRC-32 is computed here, not by
// the program's code):
//   /firmware/begin [size, sha256 blob] -> /firmware/ack_begin [status] or [0, chunk size]
//   /firmware/chunk [index, crc, blob]  -> /firmware/ack_chunk [index, status]
//   /firmware/end []                    -> /firmware/ack_end [status]
//   /device/fw_version []               -> /device/fw_version [version]
// Faults are set per step (and chunk): another status, other arguments, an
// "/error" instead of the acknowledgement, or no answer at all.
#include "tests/support/device_sim.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velto::sim {

class SimFirmware : public QObject {
    Q_OBJECT
public:
    enum class Step { begin, chunk, end };

    // The statuses it answers with.
    static constexpr int kOk = 0;
    static constexpr int kBadRequest = 1;   // arguments of the wrong kinds
    static constexpr int kNotStarted = 2;   // a chunk or end without a begin
    static constexpr int kOutOfOrder = 3;   // not the next chunk index
    static constexpr int kBadCrc = 4;
    static constexpr int kTooLong = 5;      // past the announced size, or a chunk over the chunk size
    static constexpr int kShort = 6;        // end before the announced size arrived
    static constexpr int kBadDigest = 7;    // the bytes do not match the announced SHA-256

    explicit SimFirmware(QObject* parent = nullptr);

    // Named in every begin acknowledgement; none leaves the client's as it is.
    void setChunkSize(std::optional<int> size) { m_chunkSize = size; }
    void setVersion(const QString& version) { m_version = version; }

    // Faults. `chunk` -1 means every chunk (and is ignored for begin and end).
    void failWith(Step step, int status, int chunk = -1);
    void answerWith(Step step, const QVariantList& args, int chunk = -1);
    void errorInstead(Step step, const QString& address, const QVariantList& args, int chunk = -1);
    void silenceAt(Step step, int chunk = -1);
    void clearFaults() { m_faults.clear(); }

    // What it took.
    int begins() const { return m_begins; }
    qint64 announcedSize() const { return m_size; }
    const QByteArray& announcedDigest() const { return m_digest; }
    // The sizes of the chunks it accepted, in order.
    const QList<int>& chunkSizes() const { return m_chunkSizes; }
    // The bytes accepted so far in this upload.
    const QByteArray& received() const { return m_bytes; }
    // Set once an end matched the size and the digest.
    const std::optional<QByteArray>& installed() const { return m_installed; }
    // The SHA-256 of the installed image, computed here.
    QByteArray installedDigest() const;

    bool handle(DeviceSim& sim, const SimMessage& message);

    // The standard CRC-32, bit by bit.
    static quint32 crc32(const QByteArray& bytes);

private:
    struct Fault {
        Step step;
        int chunk;
        enum class Kind { status, args, error, silence } kind;
        int status = 0;
        QVariantList args;
        QString address;
    };
    const Fault* faultFor(Step step, int chunk) const;
    // Sends the acknowledgement, or what a fault puts in its place.
    void acknowledge(DeviceSim& sim, const SimMessage& request, Step step, int chunk, const QString& address,
                     QVariantList args);
    int takeChunk(const QVariantList& args, int* index);

    std::optional<int> m_chunkSize;
    QString m_version = QStringLiteral("1.4.2");
    QList<Fault> m_faults;
    bool m_started = false;
    int m_begins = 0;
    qint64 m_size = 0;
    QByteArray m_digest;
    int m_nextIndex = 0;
    QList<int> m_chunkSizes;
    QByteArray m_bytes;
    std::optional<QByteArray> m_installed;
};

// Adds the firmware family to `sim`; the family belongs to the simulator.
SimFirmware* installFirmwareHandlers(DeviceSim& sim);

} // namespace velto::sim
