#pragma once

// The device's NOR flash for the simulator: a 16 MiB image behind
// "/assets/fonts/nor/read", "erase", "write" and "verify". Replies go back
// on the request's own address:
//   read   [address, n]          -> [address, count, bytes]; count -1 when refused
//   erase  [length, address]     -> [erased length, whole 4 KiB sectors]; -1 when refused
//   write  [address, crc, bytes] -> [address, 0]; -1 out of range, -2 wrong CRC, -3 failed
//   verify [address, length]     -> [CRC-32 of the range as int32]
// Writes only clear bits, as NOR does, so a chunk written over an area that
// was not erased lands wrong. The image starts erased (0xFF) with an empty
// "VETF" font store at 0 and an empty "SPRT" sprite store at 0x800000.
#include "tests/support/device_sim.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>

#include <optional>

namespace velto::sim {

// Faults of the flash family, on top of the simulator's own drop and delay.
struct FlashFaults {
    double drop = 0;       // share of replies lost after the request was carried out
    double duplicate = 0;  // share of replies sent twice
    double reorder = 0;    // share of replies held back and sent after the next reply
    int delayMs = 0;       // real time before every reply
    std::optional<int> shortRead;  // read replies carry at most this many bytes
    // The next `lateReplies` replies are held back and sent just before the
    // reply to the `lateBy`-th request after theirs.
    int lateReplies = 0;
    int lateBy = 2;
    QString lateVerb;  // only replies to this verb ("read", "write", ...) are held; empty: any
    // A worn byte: writes leave it as it is, so a verify over it fails.
    std::optional<qint64> stuckAddress;
    // The write after this many chunks is refused with kWriteFailed and
    // changes nothing; later ones land again.
    std::optional<int> refuseWriteAfter;
    // After this many chunks were written, the flash hears nothing more.
    std::optional<int> silentAfterWrites;
};

class SimFlash : public QObject {
    Q_OBJECT
public:
    static constexpr int kSize = 16 * 1024 * 1024;
    static constexpr int kSector = 4096;
    static constexpr int kMaxChunk = 896;
    static constexpr int kOutOfRange = -1;
    static constexpr int kBadCrc = -2;
    static constexpr int kWriteFailed = -3;
    static constexpr int kSpriteRegion = 0x800000;

    explicit SimFlash(QObject* parent = nullptr);

    QByteArray bytes(int address, int length) const { return m_image.mid(address, length); }
    // Puts bytes straight into the image, past the erase rule.
    void setBytes(int address, const QByteArray& bytes);

    FlashFaults& faults() { return m_faults; }
    void setFaults(const FlashFaults& faults) { m_faults = faults; }
    void setSeed(quint32 seed) { m_random.seed(seed); }

    // Write chunks refused for their CRC; replies that went out, in order,
    // as "verb address" (a late or reordered one after the one it passed).
    int crcRefusals() const { return m_crcRefusals; }
    // Chunks written so far.
    int writes() const { return m_writes; }
    const QStringList& sentReplies() const { return m_sent; }

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    struct Reply {
        SimMessage request;
        QVariantList args;
        int dueAfter = 0;  // requests still to come before it goes
        bool beforeNext = true;
    };

    QVariantList answer(QStringView verb, const QVariantList& args);
    void send(DeviceSim& sim, const Reply& reply);
    void deliver(DeviceSim& sim, const SimMessage& request, const QVariantList& args);

    QByteArray m_image;
    FlashFaults m_faults;
    QRandomGenerator m_random{20260301};
    QList<Reply> m_held;
    QStringList m_sent;
    int m_crcRefusals = 0;
    int m_writes = 0;
};

// Adds the flash family to `sim`; the flash belongs to the simulator.
SimFlash* installFlashHandlers(DeviceSim& sim);

} // namespace velto::sim
