/*
 * Receives a firmware image in numbered chunks, checks it and keeps it as installed once size and
 * digest match. A begin resets the upload state, takeChunk() appends to it, and an end compares
 * the result with what the begin announced. Each step works out its honest answer first and hands
 * it to acknowledge(), which may replace or drop it according to the list of faults. The installed
 * image outlives later uploads until another one succeeds.
 */
#include "tests/support/sim_firmware.h"
#include "tests/support/sim_values.h"

#include <QCryptographicHash>
#include <QMetaType>
#include <QPointer>

namespace velto::sim {
namespace {

const QString kFirmwarePrefix = QStringLiteral("/firmware/");
const QString kVersion = QStringLiteral("/device/fw_version");

// Looks at the stored type, because a string would also convert to a byte array.
bool isBlob(const QVariant& v)
{
    return v.typeId() == QMetaType::QByteArray;
}

} // namespace

SimFirmware::SimFirmware(QObject* parent)
    : QObject(parent)
{
}

quint32 SimFirmware::crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // The cast matters where char is signed: a byte such as 0x80 would otherwise extend to
        // 0xFFFFFF80 and disturb the upper bits of the remainder.
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
    }
    return ~crc;
}

QByteArray SimFirmware::installedDigest() const
{
    // With nothing installed the result is empty, not the digest of zero bytes.
    return m_installed ? QCryptographicHash::hash(*m_installed, QCryptographicHash::Sha256) : QByteArray();
}

void SimFirmware::failWith(Step step, int status, int chunk)
{
    m_faults.append(Fault{step, chunk, Fault::Kind::status, status, {}, {}});
}

void SimFirmware::answerWith(Step step, const QVariantList& args, int chunk)
{
    m_faults.append(Fault{step, chunk, Fault::Kind::args, 0, args, {}});
}

void SimFirmware::errorInstead(Step step, const QString& address, const QVariantList& args, int chunk)
{
    m_faults.append(Fault{step, chunk, Fault::Kind::error, 0, args, address});
}

void SimFirmware::silenceAt(Step step, int chunk)
{
    m_faults.append(Fault{step, chunk, Fault::Kind::silence, 0, {}, {}});
}

const SimFirmware::Fault* SimFirmware::faultFor(Step step, int chunk) const
{
    // The first match in the order of adding wins, so a fault for every chunk hides one for chunk
    // 3 added after it. The returned pointer leads into m_faults and holds only until that list
    // changes.
    for (const Fault& f : m_faults)
        if (f.step == step && (step != Step::chunk || f.chunk < 0 || f.chunk == chunk))
            return &f;
    return nullptr;
}

void SimFirmware::acknowledge(DeviceSim& sim, const SimMessage& request, Step step, int chunk,
                              const QString& address, QVariantList args)
{
    if (const Fault* f = faultFor(step, chunk)) {
        switch (f->kind) {
        case Fault::Kind::silence:
            return;
        case Fault::Kind::error:
            sim.reply(request, f->address, f->args);
            return;
        case Fault::Kind::args:
            args = f->args;
            break;
        case Fault::Kind::status:
            // Chunk acknowledgements are [index, status], the others begin with the status. The
            // remaining arguments stay as they were.
            args[step == Step::chunk ? 1 : 0] = f->status;
            break;
        }
    }
    sim.reply(request, address, args);
}

// Checks run from the form of the arguments to the limits, and the first failure gives the status.
// Nothing is stored until all have passed, so a refused chunk can be sent again under the same
// index. The index is filled in even on refusal, for the acknowledgement, and is -1 when it cannot
// be read.
int SimFirmware::takeChunk(const QVariantList& a, int* index)
{
    *index = !a.isEmpty() && isInt(a[0]) ? a[0].toInt() : -1;
    if (a.size() != 3 || !isInt(a[0]) || !isInt(a[1]) || !isBlob(a[2]))
        return kBadRequest;
    if (!m_started)
        return kNotStarted;
    if (*index != m_nextIndex)
        return kOutOfOrder;
    const QByteArray data = a[2].toByteArray();
    // The CRC arrives as a signed int; the cast restores its bits, so -1 compares as 0xFFFFFFFF.
    if (quint32(a[1].toInt()) != crc32(data))
        return kBadCrc;
    if (m_bytes.size() + data.size() > m_size || (m_chunkSize && data.size() > *m_chunkSize))
        return kTooLong;
    m_bytes.append(data);
    m_chunkSizes.append(int(data.size()));
    ++m_nextIndex;
    return kOk;
}

bool SimFirmware::handle(DeviceSim& sim, const SimMessage& m)
{
    if (m.address == kVersion) {
        if (m.args.isEmpty())
            sim.reply(m, kVersion, {m_version});
        return true;
    }
    const QString verb = m.address.mid(kFirmwarePrefix.size());
    const QVariantList& a = m.args;
    if (verb == QLatin1String("begin")) {
        ++m_begins;
        const bool ok = a.size() == 2 && isInt(a[0]) && a[0].toInt() > 0 && isBlob(a[1])
            && a[1].toByteArray().size() == 32;
        // Any begin, even a refused one, discards the upload in progress. After a refused one,
        // well-formed chunks get kNotStarted.
        m_started = ok;
        m_size = ok ? a[0].toInt() : 0;
        m_digest = ok ? a[1].toByteArray() : QByteArray();
        m_nextIndex = 0;
        m_bytes.clear();
        m_chunkSizes.clear();
        QVariantList args{ok ? kOk : kBadRequest};
        if (ok && m_chunkSize)
            args << *m_chunkSize;
        acknowledge(sim, m, Step::begin, -1, QStringLiteral("/firmware/ack_begin"), args);
        return true;
    }
    if (verb == QLatin1String("chunk")) {
        int index = -1;
        // The chunk is stored before faults are looked at. If its acknowledgement is then silenced
        // or changed, sending the same chunk again gets kOutOfOrder, since m_nextIndex has moved
        // on.
        const int status = takeChunk(a, &index);
        acknowledge(sim, m, Step::chunk, index, QStringLiteral("/firmware/ack_chunk"), {index, status});
        return true;
    }
    if (verb == QLatin1String("end")) {
        int status = kOk;
        if (!m_started)
            status = kNotStarted;
        else if (m_bytes.size() != m_size)
            status = kShort;
        else if (QCryptographicHash::hash(m_bytes, QCryptographicHash::Sha256) != m_digest)
            status = kBadDigest;
        // Unlike a chunk, an end with any fault set takes no effect: nothing is installed and the
        // upload stays open, so a repeated end can succeed after clearFaults(). A successful end
        // closes the upload but leaves m_bytes for received().
        if (status == kOk && !faultFor(Step::end, -1)) {
            m_installed = m_bytes;
            m_started = false;
        }
        acknowledge(sim, m, Step::end, -1, QStringLiteral("/firmware/ack_end"), {status});
        return true;
    }
    return false;
}

SimFirmware* installFirmwareHandlers(DeviceSim& sim)
{
    auto* family = new SimFirmware(&sim);
    QPointer<SimFirmware> guard(family);
    const auto handler = [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); };
    sim.addHandler(kFirmwarePrefix, handler);
    sim.addHandler(kVersion, handler);
    return family;
}

} // namespace velto::sim
