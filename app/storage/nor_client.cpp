#include "app/storage/nor_client.h"

#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_listener.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_request.h"
#include "app/formats/crc32.h"
#include "app/storage/nor_failure.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace velto {
namespace {

// The replies on one address for the length of one operation. A flash
// transfer makes thousands of requests in a row, and a listener, a timer,
// a signal and a coroutine frame each per request cost more than the
// datagrams; here there is one listener and one timer for all of them, and
// a wait is a plain suspension resumed by the reply or by the time-out.
class ReplyChannel {
public:
    ReplyChannel(QPointer<Network> network, const QString& address)
        : m_network(std::move(network))
        , m_key(OscRegistry::normalize(address))
        , m_clock(m_network ? m_network->clock() : systemNetworkClock())
        , m_wait(std::make_shared<Wait>())
        , m_listener([wait = std::weak_ptr<Wait>(m_wait)](const OscArgs& reply) {
            if (const auto held = wait.lock())
                held->offer(reply);
        })
    {
        OscRegistry::instance().registerAddress(m_key);
        OscRegistry::instance().registerListener(m_key, m_listener);
        m_timer = m_clock->createTimer([wait = std::weak_ptr<Wait>(m_wait)] {
            if (const auto held = wait.lock())
                held->checkTime();
        });
        m_wait->clock = m_clock.get();
        m_wait->timer = m_timer.get();
    }
    ~ReplyChannel()
    {
        OscRegistry::instance().unregisterListener(m_key, m_listener);
        m_wait->timer = nullptr;
    }
    ReplyChannel(const ReplyChannel&) = delete;
    ReplyChannel& operator=(const ReplyChannel&) = delete;

    const QString& key() const { return m_key; }

    // Sends `args` at once and waits for the first fitting reply, or gives
    // nothing once `timeout` has passed. With `echo`, only a reply whose
    // first value is that number fits: a reply to an earlier, timed-out
    // request may still arrive, and taking it would put another chunk's
    // bytes here.
    auto request(const OscArgs& args, std::chrono::milliseconds timeout, std::optional<qint64> echo)
    {
        m_wait->begin(echo, m_clock->now() + timeout);
        (void)sendRequest(m_network, m_key, args, true);
        return Awaiter{m_wait.get()};
    }

private:
    struct Wait {
        NetworkClock* clock = nullptr;
        NetworkTimer* timer = nullptr;
        std::coroutine_handle<> waiting;
        std::optional<qint64> echo;
        std::chrono::microseconds deadline{};
        std::chrono::microseconds timerDue{};
        std::optional<OscArgs> reply;
        bool open = false;  // a request waits; later replies until the next are swallowed

        void begin(std::optional<qint64> fits, std::chrono::microseconds until)
        {
            echo = fits;
            deadline = until;
            reply.reset();
            open = true;
            // One timer for all requests: left running when it fires no
            // later than the new deadline, and sent on from there when it does.
            if (timer && (!timer->isActive() || timerDue > deadline))
                arm(clock->now());
        }
        void arm(std::chrono::microseconds now)
        {
            timerDue = deadline;
            timer->start(deadline - now, false);
        }
        void offer(const OscArgs& args)
        {
            if (!open || (echo && (args.isEmpty() || !args[0].isInt() || args[0].toInt() != *echo)))
                return;
            reply = args;
            settle();
        }
        void checkTime()
        {
            if (!open)
                return;
            const auto now = clock->now();
            if (now < deadline) {
                if (timer)
                    arm(now);
                return;
            }
            settle();
        }
        void settle()
        {
            open = false;
            if (waiting)
                std::exchange(waiting, nullptr).resume();
        }
    };

    struct Awaiter {
        Wait* wait;
        bool await_ready() const noexcept { return !wait->open; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wait->waiting = handle; }
        std::optional<OscArgs> await_resume() { return std::move(wait->reply); }
    };

    QPointer<Network> m_network;
    QString m_key;
    std::shared_ptr<NetworkClock> m_clock;
    std::shared_ptr<Wait> m_wait;
    OscListener m_listener;
    std::unique_ptr<NetworkTimer> m_timer;
};

// Up to three tries, then NorTimeout "no reply to <address>".
QCoro::Task<OscArgs> exchange(ReplyChannel& channel, const OscArgs& args, std::chrono::milliseconds timeout,
                              std::optional<qint64> echo = std::nullopt)
{
    for (int attempt = 0; attempt < NorClient::kTries; ++attempt) {
        std::optional<OscArgs> reply = co_await channel.request(args, timeout, echo);
        if (reply)
            co_return std::move(*reply);
    }
    throw NorTimeout(QStringLiteral("no reply to ") + channel.key());
}

QCoro::Task<OscArgs> exchange(QPointer<Network> network, QString address, OscArgs args,
                              std::chrono::milliseconds timeout)
{
    ReplyChannel channel(std::move(network), address);
    co_return co_await exchange(channel, args, timeout);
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
    ReplyChannel channel(std::move(network), NorClient::kReadAddress);
    for (qint64 done = 0; done < length;) {
        const int n = int(std::min<qint64>(length - done, NorClient::kChunkSize));
        const quint32 at = address + quint32(done);
        // g++ 12 cannot keep a braced list alive across co_await.
        const OscArgs request{at, n};
        // The tries are made here rather than through exchange(): a chunk
        // then costs no coroutine frame of its own.
        std::optional<OscArgs> answer;
        for (int attempt = 0; attempt < NorClient::kTries && !answer; ++attempt)
            answer = co_await channel.request(request, NorClient::kReplyTimeout, at);
        if (!answer)
            throw NorTimeout(QStringLiteral("no reply to ") + channel.key());
        const OscArgs& reply = *answer;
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

    {
        ReplyChannel channel(network, NorClient::kWriteAddress);
        for (qint64 i = 0; i < length; i += NorClient::kChunkSize) {
            const qint64 n = std::min<qint64>(length - i, NorClient::kChunkSize);
            const QByteArray chunk = bytes.mid(i, n);
            const quint32 at = address + quint32(i);
            const OscArgs request{at, signedCrc(crc32(chunk)), chunk};
            const OscArgs reply = co_await exchange(channel, request, NorClient::kReplyTimeout, at);
            if (reply.size() < 2 || !isZero(reply[1]))
                throw NorError(QStringLiteral("write failed at %1: %2").arg(at).arg(NorClient::printed(reply)));
            if (onProgress)
                onProgress(double(i + n) / double(length));
        }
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
