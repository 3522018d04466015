/*
 * Simulates a flash chip held as one byte array, with replies that can be lost, doubled, delayed
 * or sent out of order. handle() lets answer() carry out the request on the image at once, then
 * deliver() decides when and whether the reply leaves, and send() logs and sends it. Reply faults
 * therefore never undo a change to the image. Random faults draw from one seeded generator, so the
 * same seed, faults and order of requests repeat the same outcome.
 */
#include "tests/support/sim_flash.h"
#include "tests/support/sim_values.h"

#include <QMetaType>
#include <QPointer>
#include <QTimer>

#include <zlib.h>

#include <utility>

namespace velto::sim {
namespace {

const QString kFlashPrefix = QStringLiteral("/assets/fonts/nor/");

quint32 crcOf(const QByteArray& bytes)
{
    return quint32(::crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size())));
}

// The sum is taken in 64 bits, so two large int values cannot wrap round and pass. A range may end
// exactly at kSize.
bool inFlash(qint64 address, qint64 length)
{
    return address >= 0 && length >= 0 && address + length <= SimFlash::kSize;
}

} // namespace

SimFlash::SimFlash(QObject* parent)
    : QObject(parent)
    , m_image(kSize, char(0xFF))
{
    // An empty store: magic, version 1, no fonts, reserved 0, total 16.
    setBytes(0, QByteArray("VETF\x01\x00\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00", 16));
    // An empty sprite store: magic, version 1, no sprites, zero.
    setBytes(kSpriteRegion, QByteArray("SPRT\x01\x00\x00\x00\x00\x00\x00\x00", 12));
}

void SimFlash::setBytes(int address, const QByteArray& bytes)
{
    m_image.replace(address, bytes.size(), bytes);
}

QVariantList SimFlash::answer(QStringView verb, const QVariantList& a)
{
    if (verb == QLatin1String("read")) {
        // A missing or non-integer argument becomes -1, which the range check below refuses.
        const qint64 address = a.size() >= 1 && isInt(a[0]) ? intValue(a[0]) : -1;
        const qint64 n = a.size() >= 2 && isInt(a[1]) ? intValue(a[1]) : -1;
        if (n < 1 || n > kMaxChunk || !inFlash(address, n))
            return {int(address), kOutOfRange, QByteArray()};
        const int count = m_faults.shortRead ? std::min<int>(int(n), *m_faults.shortRead) : int(n);
        return {int(address), count, m_image.mid(address, count)};
    }
    if (verb == QLatin1String("erase")) {
        const qint64 length = a.size() >= 1 && isInt(a[0]) ? a[0].toLongLong() : -1;
        const qint64 address = a.size() >= 2 && isInt(a[1]) ? a[1].toLongLong() : -1;
        if (!inFlash(address, length))
            return {kOutOfRange};
        // Without this early return, a zero length at address 4000 would round out to 0..4096 and
        // erase a sector.
        if (length == 0)
            return {0};
        // Widens the range to whole sectors: 100 bytes at 4000 give start 0 and end 8195 / 4096 *
        // 4096 = 8192, so two sectors are erased. kSize is a multiple of kSector, so the rounded
        // end stays inside the image.
        const qint64 start = address / kSector * kSector;
        const qint64 end = (address + length + kSector - 1) / kSector * kSector;
        m_image.replace(start, end - start, QByteArray(end - start, char(0xFF)));
        return {int(end - start)};
    }
    if (verb == QLatin1String("write")) {
        const qint64 address = a.size() >= 1 && isInt(a[0]) ? a[0].toLongLong() : -1;
        if (a.size() < 3 || !isInt(a[1]) || a[2].typeId() != QMetaType::QByteArray)
            return {int(address), kOutOfRange};
        const QByteArray chunk = a[2].toByteArray();
        if (chunk.size() > kMaxChunk || !inFlash(address, chunk.size()))
            return {int(address), kOutOfRange};
        // Keeping the low 32 bits lets a CRC sent as a negative int match.
        if (quint32(a[1].toLongLong()) != crcOf(chunk)) {
            ++m_crcRefusals;
            return {int(address), kBadCrc};
        }
        // Refuses once and then clears itself. It comes after the range and CRC checks, so a chunk
        // refused there does not use it up.
        if (m_faults.refuseWriteAfter && m_writes >= *m_faults.refuseWriteAfter) {
            m_faults.refuseWriteAfter.reset();
            return {int(address), kWriteFailed};
        }
        ++m_writes;
        char* to = m_image.data() + address;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            // An unset stuckAddress differs from every number, so all bytes are written. A set one
            // skips its byte while the write still reports success. The AND can only clear bits:
            // 0xF0 written over 0x3C leaves 0x30.
            if (m_faults.stuckAddress != address + i)
                to[i] = char(to[i] & chunk[i]);
        }
        return {int(address), 0};
    }
    if (verb == QLatin1String("verify")) {
        const qint64 address = a.size() >= 1 && isInt(a[0]) ? a[0].toLongLong() : -1;
        const qint64 length = a.size() >= 2 && isInt(a[1]) ? a[1].toLongLong() : -1;
        if (!inFlash(address, length))
            return {kOutOfRange};
        return {qint32(crcOf(m_image.mid(address, length)))};
    }
    // Each known verb returns at least one value, so an empty list tells handle() that the verb is
    // unknown.
    return {};
}

void SimFlash::send(DeviceSim& sim, const Reply& reply)
{
    if (sim.isRecording()) {
        // This is the address for read and write, but the erased length or an error code for
        // erase, and the CRC or an error code for verify.
        const QVariant first = reply.args.value(0);
        m_sent << reply.request.address.mid(kFlashPrefix.size()) + QLatin1Char(' ') + first.toString();
    }
    sim.reply(reply.request, reply.request.address, reply.args);
}

void SimFlash::deliver(DeviceSim& sim, const SimMessage& request, const QVariantList& args)
{
    // Replies held for this request go out first (late ones) or after its
    // own (reordered ones).
    QList<Reply> before;
    QList<Reply> after;
    // Lists are walked only read-only or when something is in them: a
    // writable begin() on an empty list allocates, and the flash is read by
    // thousands of requests.
    if (!m_held.isEmpty()) {
        for (auto it = m_held.begin(); it != m_held.end();) {
            // Each delivered request counts every held reply down by one. With lateBy 2, the next
            // request brings it to 1 and the second to 0, so it goes out just before that second
            // reply. The current reply joins m_held only after this loop, so its own request does
            // not count.
            if (--it->dueAfter <= 0) {
                (it->beforeNext ? before : after) << *it;
                it = m_held.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Reply& r : std::as_const(before))
        send(sim, r);

    const Reply own{request, args};
    // The draw lies in [0, 1), so a share of 0 never triggers and 1 always does. A dropped reply
    // skips the later draws, so changing the order of these branches changes what a given seed
    // produces.
    if (m_random.generateDouble() < m_faults.drop) {
        // Lost on the way back.
    } else if (m_faults.lateReplies > 0
               && (m_faults.lateVerb.isEmpty() || request.address.endsWith(QLatin1Char('/') + m_faults.lateVerb))) {
        --m_faults.lateReplies;
        m_held << Reply{request, args, std::max(1, m_faults.lateBy), true};
    } else if (m_random.generateDouble() < m_faults.reorder) {
        m_held << Reply{request, args, 1, false};
    } else {
        send(sim, own);
        if (m_random.generateDouble() < m_faults.duplicate)
            send(sim, own);
    }
    for (const Reply& r : std::as_const(after))
        send(sim, r);
}

bool SimFlash::handle(DeviceSim& sim, const SimMessage& m)
{
    const QStringView verb = QStringView(m.address).mid(kFlashPrefix.size());
    // Tested before answer(), so a silenced request leaves the image untouched, yet it is reported
    // as handled.
    if (m_faults.silentAfterWrites && m_writes >= *m_faults.silentAfterWrites)
        return true;
    const QVariantList args = answer(verb, m.args);
    if (args.isEmpty())
        return false;
    // Only the reply waits; the image has already changed. The timer is tied to this object and
    // will not fire after its destruction, while the QPointer covers a simulator that has gone.
    if (m_faults.delayMs > 0) {
        QPointer<DeviceSim> to(&sim);
        QTimer::singleShot(m_faults.delayMs, this, [this, to, m, args] {
            if (to)
                deliver(*to, m, args);
        });
    } else {
        deliver(sim, m, args);
    }
    return true;
}

SimFlash* installFlashHandlers(DeviceSim& sim)
{
    auto* flash = new SimFlash(&sim);
    // The handler holds a QPointer, so once the flash is destroyed it returns false instead of
    // calling into it.
    QPointer<SimFlash> guard(flash);
    sim.addHandler(kFlashPrefix, [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); });
    return flash;
}

} // namespace velto::sim
