#include "app/storage/nor_client.h"

#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/formats/crc32.h"

#include <algorithm>
#include <optional>

namespace velto {
namespace {

QCoro::Task<RequestResult<OscArgs>> exchange(DeviceRequests held, QString address, OscArgs args, std::chrono::milliseconds timeout,
                              std::optional<qint64> index = {})
{
    const QString key = OscRegistry::normalize(address);
    // Named, not a temporary in the co_await: g++ 12 destroys such a
    // temporary twice.
    DeviceAsk ask{key, std::move(args), timeout, NorClient::kTries, index};
    co_return co_await held.ask(std::move(ask));
}

RequestFailure readFailure(quint32 address, const OscArgs& reply)
{
    return {RequestError::refused,
            QStringLiteral("NOR read failed at %1: %2").arg(address).arg(NorClient::printed(reply))};
}

RequestFailure norRefusal(QString message)
{
    return {RequestError::refused, std::move(message)};
}

QCoro::Task<RequestResult<QByteArray>> readFlash(DeviceRequests held, quint32 address, qint64 length)
{
    QByteArray out;
    if (length <= 0)
        co_return out;
    out.reserve(qsizetype(std::min<qint64>(length, 0x1000000)));
    // Asked as one series, not through exchange(): a 4 MiB read is
    // thousands of requests, and each would cost a listener, a timer and
    // coroutines of its own.
    const std::unique_ptr<ReplySeries> series =
        held.series(fontAddresses::kNorRead, NorClient::kReplyTimeout, NorClient::kTries);
    // One list for every request, changed in place: the ask's copy is gone
    // by the time the next is made, so nothing is allocated for it.
    OscArgs request{address, 0};
    for (qint64 done = 0; done < length;) {
        const int n = int(std::min<qint64>(length - done, NorClient::kChunkSize));
        const quint32 at = address + quint32(done);
        request[0] = OscArg(at);
        request[1] = OscArg(n);
        // A reply to an earlier, timed-out request may still arrive while
        // this one waits; taking it would put another chunk's bytes here.
        // Named, not temporaries in the co_await: g++ 12 destroys such a
        // temporary twice.
        OscArgs asked = request;
        OscReplyFilter naming = replyNaming(at);
        RequestResult<OscArgs> answered = co_await series->ask(std::move(asked), std::move(naming));
        if (!answered)
            co_return answered.failure();
        const OscArgs reply = answered.takeValue();
        if (reply.size() < 3 || !reply[1].isInt() || reply[1].toInt() < 0 || !reply[2].isBlob())
            co_return readFailure(at, reply);
        // Fewer bytes than asked would shift every later chunk; a short
        // answer is a failed read, never a shorter result.
        const QByteArray& blob = reply[2].toBlob();
        if (std::min<qint64>(reply[1].toInt(), blob.size()) < n)
            co_return readFailure(at, reply);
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

QCoro::Task<RequestResult<void>> eraseFlash(DeviceRequests held, quint32 address, qint64 length)
{
    const OscArgs eraseRequest{length, address};
    const RequestResult<OscArgs> reply = co_await exchange(held, fontAddresses::kNorErase, eraseRequest,
                                                           NorClient::kEraseTimeout);
    if (!reply)
        co_return reply.failure();
    const OscArgs& erased = reply.value();
    if (erased.isEmpty() || !erased[0].isInt() || erased[0].toInt() < length)
        co_return norRefusal(QStringLiteral("erase failed: ") + NorClient::printed(erased));
    co_return {};
}

QCoro::Task<RequestResult<void>> writeChunk(DeviceRequests held, quint32 at, QByteArray chunk)
{
    const OscArgs request{at, signedCrc(crc32(chunk)), chunk};
    const RequestResult<OscArgs> answered = co_await exchange(held, fontAddresses::kNorWrite, request,
                                                              NorClient::kReplyTimeout, at);
    if (!answered)
        co_return answered.failure();
    const OscArgs& reply = answered.value();
    if (reply.size() < 2 || !isZero(reply[1]))
        co_return norRefusal(QStringLiteral("write failed at %1: %2").arg(at).arg(NorClient::printed(reply)));
    co_return {};
}

// Whether the flash from `address` holds `bytes`; a reply that says
// anything else is a failed verify.
QCoro::Task<RequestResult<void>> verifyFlash(DeviceRequests held, quint32 address, QByteArray bytes)
{
    const quint32 expected = crc32(bytes);
    const OscArgs verifyRequest{address, qint64(bytes.size())};
    const RequestResult<OscArgs> reply = co_await exchange(held, fontAddresses::kNorVerify, verifyRequest,
                                                           NorClient::kVerifyTimeout);
    if (!reply)
        co_return reply.failure();
    const OscArgs& verified = reply.value();
    // The device may send the CRC as a negative int32; its low 32 bits count.
    const bool match = !verified.isEmpty() && verified[0].isInt() && quint32(verified[0].toInt()) == expected;
    if (!match) {
        co_return norRefusal(QStringLiteral("verify failed: %1 vs %2")
                                 .arg(NorClient::printed(verified), QString::number(expected, 16)));
    }
    co_return {};
}

QCoro::Task<RequestResult<void>> writeFlash(DeviceRequests held, quint32 address, QByteArray bytes,
                                            NorClient::Progress onProgress)
{
    const qint64 length = bytes.size();
    if (RequestResult<void> erased = co_await eraseFlash(held, address, length); !erased)
        co_return erased;
    for (qint64 i = 0; i < length; i += NorClient::kChunkSize) {
        const qint64 n = std::min<qint64>(length - i, NorClient::kChunkSize);
        const QByteArray chunk = bytes.mid(i, n);
        if (RequestResult<void> written = co_await writeChunk(held, address + quint32(i), chunk); !written)
            co_return written;
        if (onProgress)
            onProgress(double(i + n) / double(length));
    }
    co_return co_await verifyFlash(held, address, bytes);
}

QCoro::Task<RequestResult<void>> writeListedFlash(DeviceRequests held, quint32 address, QByteArray bytes,
                                                  NorClient::Progress onProgress)
{
    const qint64 length = bytes.size();
    const qint64 head = std::min<qint64>(length, NorClient::kChunkSize);
    if (RequestResult<void> erased = co_await eraseFlash(held, address, length); !erased)
        co_return erased;
    for (qint64 i = head; i < length; i += NorClient::kChunkSize) {
        const qint64 n = std::min<qint64>(length - i, NorClient::kChunkSize);
        const QByteArray chunk = bytes.mid(i, n);
        if (RequestResult<void> written = co_await writeChunk(held, address + quint32(i), chunk); !written)
            co_return written;
        if (onProgress)
            onProgress(double(i + n) / double(length));
    }
    // Until the head is on the flash the device lists nothing here, so the
    // body must be whole before it goes.
    if (length > head) {
        const QByteArray body = bytes.mid(head);
        if (RequestResult<void> verified = co_await verifyFlash(held, address + quint32(head), body); !verified)
            co_return verified;
    }
    if (head > 0) {
        const QByteArray first = bytes.first(head);
        if (RequestResult<void> written = co_await writeChunk(held, address, first); !written)
            co_return written;
        if (onProgress)
            onProgress(1.0);
    }
    RequestResult<void> verified = co_await verifyFlash(held, address, bytes);
    if (verified || verified.reason() == RequestError::notBuildable)
        co_return verified;
    // A head that landed wrong could list what is not there. NOR writes
    // only clear bits, so zeros over its first bytes unlist it without an
    // erase; should that fail too, the verify's failure is the one to tell.
    const QByteArray zeros(int(std::min<qint64>(head, kUnlistBytes)), '\0');
    if (!zeros.isEmpty())
        (void)co_await writeChunk(held, address, zeros);
    co_return verified;
}

} // namespace

QString NorClient::printed(const OscArgs& reply)
{
    return QLatin1Char('[') + oscArgsText(reply) + QLatin1Char(']');
}

QCoro::Task<RequestResult<OscArgs>> NorClient::call(QString address, OscArgs args, std::chrono::milliseconds timeout,
                                     std::optional<qint64> index) const
{
    return exclusive([address = std::move(address), args = std::move(args), timeout, index](NorClient& held) {
        return exchange(held.m_requests, address, args, timeout, index);
    });
}

QCoro::Task<RequestResult<QByteArray>> NorClient::read(quint32 address, qint64 length) const
{
    return exclusive([address, length](NorClient& held) { return readFlash(held.m_requests, address, length); });
}

QCoro::Task<RequestResult<void>> NorClient::writeBlob(quint32 address, QByteArray bytes, Progress onProgress) const
{
    return exclusive([address, bytes = std::move(bytes), onProgress = std::move(onProgress)](NorClient& held) {
        return writeFlash(held.m_requests, address, bytes, onProgress);
    });
}

QCoro::Task<RequestResult<void>> NorClient::writeListed(quint32 address, QByteArray bytes, Progress onProgress) const
{
    return exclusive([address, bytes = std::move(bytes), onProgress = std::move(onProgress)](NorClient& held) {
        return writeListedFlash(held.m_requests, address, bytes, onProgress);
    });
}

} // namespace velto
