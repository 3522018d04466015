#include "app/storage/nor_client.h"

#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/formats/crc32.h"
#include "app/storage/nor_failure.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace velto {
namespace {

// A failed ask as the client's callers still hear it.
[[noreturn]] void raise(const RequestFailure& failure)
{
    if (failure.reason == RequestError::notBuildable)
        throw OscSendError(failure.message.toStdString());
    throw NorTimeout(failure.message);
}

QCoro::Task<OscArgs> exchange(DeviceRequests held, QString address, OscArgs args, std::chrono::milliseconds timeout,
                              std::optional<qint64> index = {})
{
    const QString key = OscRegistry::normalize(address);
    // Named, not a temporary in the co_await: g++ 12 destroys such a
    // temporary twice.
    DeviceAsk ask{key, std::move(args), timeout, NorClient::kTries, index};
    RequestResult<OscArgs> reply = co_await held.ask(std::move(ask));
    if (!reply)
        raise(reply.failure());
    co_return reply.takeValue();
}

QString readFailure(quint32 address, const OscArgs& reply)
{
    return QStringLiteral("NOR read failed at %1: %2").arg(address).arg(NorClient::printed(reply));
}

QCoro::Task<QByteArray> readFlash(DeviceRequests held, quint32 address, qint64 length)
{
    QByteArray out;
    if (length <= 0)
        co_return out;
    out.reserve(qsizetype(std::min<qint64>(length, 0x1000000)));
    // Asked straight, not through exchange(): a 4 MiB read is thousands of
    // requests, and a coroutine between costs each a frame and copies.
    const QString key = OscRegistry::normalize(fontAddresses::kNorRead);
    for (qint64 done = 0; done < length;) {
        const int n = int(std::min<qint64>(length - done, NorClient::kChunkSize));
        const quint32 at = address + quint32(done);
        // A reply to an earlier, timed-out request may still arrive while
        // this one waits; taking it would put another chunk's bytes here.
        // Named, not a temporary in the co_await: g++ 12 destroys such a
        // temporary twice.
        DeviceAsk ask{key, OscArgs{at, n}, NorClient::kReplyTimeout, NorClient::kTries, at};
        RequestResult<OscArgs> answered = co_await held.ask(std::move(ask));
        if (!answered)
            raise(answered.failure());
        const OscArgs reply = answered.takeValue();
        if (reply.size() < 3 || !reply[1].isInt() || reply[1].toInt() < 0 || !reply[2].isBlob())
            throw NorError(readFailure(at, reply));
        // Fewer bytes than asked would shift every later chunk; a short
        // answer is a failed read, never a shorter result.
        const QByteArray& blob = reply[2].toBlob();
        if (std::min<qint64>(reply[1].toInt(), blob.size()) < n)
            throw NorError(readFailure(at, reply));
        out.append(blob.constData(), n);
        done += n;
    }
    co_return out;
}

// Zeros over a blob's magic unlist it.
constexpr qint64 kUnlistBytes = 4;

bool isZero(const OscArg& arg)
{
    return (arg.isInt() && arg.toInt() == 0) || (arg.isReal() && arg.toReal() == 0.0);
}

QCoro::Task<> eraseFlash(DeviceRequests held, quint32 address, qint64 length)
{
    const OscArgs eraseRequest{length, address};
    const OscArgs erased = co_await exchange(held, fontAddresses::kNorErase, eraseRequest,
                                             NorClient::kEraseTimeout);
    if (erased.isEmpty() || !erased[0].isInt() || erased[0].toInt() < length)
        throw NorError(QStringLiteral("erase failed: ") + NorClient::printed(erased));
}

QCoro::Task<> writeChunk(DeviceRequests held, quint32 at, QByteArray chunk)
{
    const OscArgs request{at, signedCrc(crc32(chunk)), chunk};
    const OscArgs reply = co_await exchange(held, fontAddresses::kNorWrite, request, NorClient::kReplyTimeout,
                                            at);
    if (reply.size() < 2 || !isZero(reply[1]))
        throw NorError(QStringLiteral("write failed at %1: %2").arg(at).arg(NorClient::printed(reply)));
}

// Whether the flash from `address` holds `bytes`; a reply that says
// anything else is a failed verify.
QCoro::Task<> verifyFlash(DeviceRequests held, quint32 address, QByteArray bytes)
{
    const quint32 expected = crc32(bytes);
    const OscArgs verifyRequest{address, qint64(bytes.size())};
    const OscArgs verified = co_await exchange(held, fontAddresses::kNorVerify, verifyRequest,
                                               NorClient::kVerifyTimeout);
    // The device may send the CRC as a negative int32; its low 32 bits count.
    const bool match = !verified.isEmpty() && verified[0].isInt() && quint32(verified[0].toInt()) == expected;
    if (!match) {
        throw NorError(QStringLiteral("verify failed: %1 vs %2")
                           .arg(NorClient::printed(verified), QString::number(expected, 16)));
    }
}

QCoro::Task<> writeFlash(DeviceRequests held, quint32 address, QByteArray bytes, NorClient::Progress onProgress)
{
    const qint64 length = bytes.size();
    co_await eraseFlash(held, address, length);
    for (qint64 i = 0; i < length; i += NorClient::kChunkSize) {
        const qint64 n = std::min<qint64>(length - i, NorClient::kChunkSize);
        const QByteArray chunk = bytes.mid(i, n);
        co_await writeChunk(held, address + quint32(i), chunk);
        if (onProgress)
            onProgress(double(i + n) / double(length));
    }
    co_await verifyFlash(held, address, bytes);
}

QCoro::Task<> writeListedFlash(DeviceRequests held, quint32 address, QByteArray bytes,
                               NorClient::Progress onProgress)
{
    const qint64 length = bytes.size();
    const qint64 head = std::min<qint64>(length, NorClient::kChunkSize);
    co_await eraseFlash(held, address, length);
    for (qint64 i = head; i < length; i += NorClient::kChunkSize) {
        const qint64 n = std::min<qint64>(length - i, NorClient::kChunkSize);
        const QByteArray chunk = bytes.mid(i, n);
        co_await writeChunk(held, address + quint32(i), chunk);
        if (onProgress)
            onProgress(double(i + n) / double(length));
    }
    // Until the head is on the flash the device lists nothing here, so the
    // body must be whole before it goes.
    if (length > head) {
        const QByteArray body = bytes.mid(head);
        co_await verifyFlash(held, address + quint32(head), body);
    }
    if (head > 0) {
        const QByteArray first = bytes.first(head);
        co_await writeChunk(held, address, first);
        if (onProgress)
            onProgress(1.0);
    }
    std::exception_ptr failed;
    try {
        co_await verifyFlash(held, address, bytes);
    } catch (const NorFailure&) {
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    // A head that landed wrong could list what is not there. NOR writes
    // only clear bits, so zeros over its first bytes unlist it without an
    // erase; should that fail too, the verify's failure is the one to tell.
    const QByteArray zeros(int(std::min<qint64>(head, kUnlistBytes)), '\0');
    try {
        if (!zeros.isEmpty())
            co_await writeChunk(held, address, zeros);
    } catch (const NorFailure&) {
    }
    std::rethrow_exception(failed);
}

} // namespace

QString NorClient::printed(const OscArgs& reply)
{
    return QLatin1Char('[') + oscArgsText(reply) + QLatin1Char(']');
}

QCoro::Task<OscArgs> NorClient::call(QString address, OscArgs args, std::chrono::milliseconds timeout,
                                     std::optional<qint64> index) const
{
    return exclusive([address = std::move(address), args = std::move(args), timeout, index](NorClient& held) {
        return exchange(held.m_requests, address, args, timeout, index);
    });
}

QCoro::Task<QByteArray> NorClient::read(quint32 address, qint64 length) const
{
    return exclusive([address, length](NorClient& held) { return readFlash(held.m_requests, address, length); });
}

QCoro::Task<> NorClient::writeBlob(quint32 address, QByteArray bytes, Progress onProgress) const
{
    return exclusive([address, bytes = std::move(bytes), onProgress = std::move(onProgress)](NorClient& held) {
        return writeFlash(held.m_requests, address, bytes, onProgress);
    });
}

QCoro::Task<> NorClient::writeListed(quint32 address, QByteArray bytes, Progress onProgress) const
{
    return exclusive([address, bytes = std::move(bytes), onProgress = std::move(onProgress)](NorClient& held) {
        return writeListedFlash(held.m_requests, address, bytes, onProgress);
    });
}

} // namespace velto
