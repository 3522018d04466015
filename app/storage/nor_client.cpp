#include "app/storage/nor_client.h"

#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_request.h"
#include "app/formats/crc32.h"
#include "app/storage/nor_failure.h"

#include <algorithm>
#include <optional>

namespace velto {
namespace {

QCoro::Task<OscArgs> exchange(QPointer<Network> network, QString address, OscArgs args,
                              std::chrono::milliseconds timeout, std::optional<qint64> echo = std::nullopt)
{
    // A reply to an earlier, timed-out request may still arrive while this
    // one waits; taking it would put another chunk's bytes here.
    OscReplyFilter fits;
    if (echo) {
        fits = [at = *echo](const OscArgs& reply) {
            return !reply.isEmpty() && reply[0].isInt() && reply[0].toInt() == at;
        };
    }
    const QString key = OscRegistry::normalize(address);
    for (int attempt = 0; attempt < NorClient::kTries; ++attempt) {
        const std::optional<OscArgs> reply = co_await requestReply(network, key, args, timeout, fits);
        if (reply)
            co_return *reply;
    }
    throw NorTimeout(QStringLiteral("no reply to ") + key);
}

QString readFailure(quint32 address, const OscArgs& reply)
{
    return QStringLiteral("NOR read failed at %1: %2").arg(address).arg(NorClient::printed(reply));
}

QCoro::Task<QByteArray> readFlash(QPointer<Network> network, quint32 address, qint64 length)
{
    QByteArray out;
    if (length <= 0)
        co_return out;
    out.reserve(qsizetype(std::min<qint64>(length, 0x1000000)));
    for (qint64 done = 0; done < length;) {
        const int n = int(std::min<qint64>(length - done, NorClient::kChunkSize));
        const quint32 at = address + quint32(done);
        // g++ 12 cannot keep a braced list alive across co_await.
        const OscArgs request{at, n};
        const OscArgs reply = co_await exchange(network, NorClient::kReadAddress, request,
                                                NorClient::kReplyTimeout, at);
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

bool isZero(const OscArg& arg)
{
    return (arg.isInt() && arg.toInt() == 0) || (arg.isReal() && arg.toReal() == 0.0);
}

QCoro::Task<> writeFlash(QPointer<Network> network, quint32 address, QByteArray bytes, NorClient::Progress onProgress)
{
    const qint64 length = bytes.size();
    const OscArgs eraseRequest{length, address};
    const OscArgs erased = co_await exchange(network, NorClient::kEraseAddress, eraseRequest,
                                             NorClient::kEraseTimeout);
    if (erased.isEmpty() || !erased[0].isInt() || erased[0].toInt() < length)
        throw NorError(QStringLiteral("erase failed: ") + NorClient::printed(erased));

    for (qint64 i = 0; i < length; i += NorClient::kChunkSize) {
        const qint64 n = std::min<qint64>(length - i, NorClient::kChunkSize);
        const QByteArray chunk = bytes.mid(i, n);
        const quint32 at = address + quint32(i);
        const OscArgs request{at, signedCrc(crc32(chunk)), chunk};
        const OscArgs reply = co_await exchange(network, NorClient::kWriteAddress, request,
                                                NorClient::kReplyTimeout, at);
        if (reply.size() < 2 || !isZero(reply[1]))
            throw NorError(QStringLiteral("write failed at %1: %2").arg(at).arg(NorClient::printed(reply)));
        if (onProgress)
            onProgress(double(i + n) / double(length));
    }

    const quint32 expected = crc32(bytes);
    const OscArgs verifyRequest{address, length};
    const OscArgs verified = co_await exchange(network, NorClient::kVerifyAddress, verifyRequest,
                                               NorClient::kVerifyTimeout);
    // The device may send the CRC as a negative int32; its low 32 bits count.
    const bool match = !verified.isEmpty() && verified[0].isInt() && quint32(verified[0].toInt()) == expected;
    if (!match) {
        throw NorError(QStringLiteral("verify failed: %1 vs %2")
                           .arg(NorClient::printed(verified), QString::number(expected, 16)));
    }
}

} // namespace

QString NorClient::printed(const OscArgs& reply)
{
    return QLatin1Char('[') + oscArgsText(reply) + QLatin1Char(']');
}

QCoro::Task<OscArgs> NorClient::call(QString address, OscArgs args, std::chrono::milliseconds timeout) const
{
    return exclusive([address = std::move(address), args = std::move(args), timeout](NorClient& held) {
        return exchange(held.m_network, address, args, timeout);
    });
}

QCoro::Task<QByteArray> NorClient::read(quint32 address, qint64 length) const
{
    return exclusive([address, length](NorClient& held) { return readFlash(held.m_network, address, length); });
}

QCoro::Task<> NorClient::writeBlob(quint32 address, QByteArray bytes, Progress onProgress) const
{
    return exclusive([address, bytes = std::move(bytes), onProgress = std::move(onProgress)](NorClient& held) {
        return writeFlash(held.m_network, address, bytes, onProgress);
    });
}

} // namespace velto
