#include "app/link/send_queue.h"

#include "app/link/debug_log.h"
#include "app/formats/osc_bundle.h"
#include "app/link/osc_log_records.h"

#include <QtEndian>

#include <algorithm>
#include <system_error>

namespace velto {

using namespace network_detail;

namespace {

constexpr std::chrono::microseconds kFlushInterval{33000};
constexpr std::chrono::microseconds kLogInterval{50000};

// Arguments the log can show; a blob or anything else keeps a message out of it.
bool loggableArgs(const OscArgs& args)
{
    for (const OscArg& a : args)
        if (!a.isInt() && !a.isReal() && !a.isBool() && !a.isString())
            return false;
    return true;
}

} // namespace

SendQueue::SendQueue(LinkPeer& peer, NetworkClock& clock)
    : m_peer(peer)
    , m_flushLimiter(std::make_unique<RateLimiter>(clock, kFlushInterval, [this] { flush(); }))
    , m_logLimiter(std::make_unique<RateLimiter>(clock, kLogInterval, [this] { writeLog(); }))
{
}

// The last two non-empty segments are "lut" and "Y". Scanned in place; this
// runs for every send.
bool SendQueue::deviceOnly(const QString& address)
{
    QStringView rest(address);
    auto takeLastSegment = [&rest] {
        while (rest.endsWith(u'/'))
            rest.chop(1);
        const qsizetype slash = rest.lastIndexOf(u'/');
        const QStringView segment = rest.sliced(slash + 1);
        rest.truncate(std::max<qsizetype>(slash, 0));
        return segment;
    };
    return takeLastSegment() == u"Y" && takeLastSegment() == u"lut";
}

RequestResult<void> SendQueue::refused(const QString& address)
{
    return {RequestError::refused, QStringLiteral("the link did not take ") + address};
}

bool SendQueue::skipsQueue(const QString& address, const OscArgs& args)
{
    if (address == kSync || address == kAck || address.startsWith(QLatin1String("/firmware")))
        return true;
    for (const OscArg& a : args)
        if (!a.isInt() && !a.isReal() && !a.isString() && !a.isBool())
            return true;
    return false;
}

RequestResult<void> SendQueue::send(const QString& address, const OscArgs& args, bool immediate)
{
    if (!immediate && !skipsQueue(address, args)) {
        OscResult<OscMessage> built = OscMessage::build(address, args);
        if (!built)
            return {RequestError::notBuildable, built.error()};
        log(address, args);
        m_queue.append(built.value());
        m_flushLimiter->request();
        return {};
    }
    // Encoded into storage kept for the next one: a request waiting for its
    // reply is sent thousands of times in a row. A deferred write keeps its
    // own copy of the bytes.
    if (!rewriteNumbers(address, args)) {
        const OscResult<qsizetype> encoded = encodeOscMessage(address, args, m_sendBuffer);
        if (!encoded) {
            m_encodedAddress.reset();
            return {RequestError::notBuildable, encoded.error()};
        }
        const bool numbers = std::all_of(args.cbegin(), args.cend(), [](const OscArg& a) { return a.isInt(); });
        m_encodedAddress = numbers ? std::optional<QString>(address) : std::nullopt;
        m_encodedNumbers = args.size();
    }
    log(address, args);
    if (!sendBytesNow(m_sendBuffer))
        return refused(address);
    return {};
}

bool SendQueue::rewriteNumbers(const QString& address, const OscArgs& args)
{
    // Whole numbers go out as four bytes each, after an address and type
    // tags that stay the same: the message before, on the same address with
    // as many of them, differs from this one only there.
    if (!m_encodedAddress || args.size() != m_encodedNumbers || address != *m_encodedAddress)
        return false;
    if (!std::all_of(args.cbegin(), args.cend(), [](const OscArg& a) { return a.isInt(); }))
        return false;
    // data() gives storage of its own when a deferred write still shares it.
    uchar* out = reinterpret_cast<uchar*>(m_sendBuffer.data()) + m_sendBuffer.size() - 4 * args.size();
    for (const OscArg& a : args) {
        qToBigEndian(static_cast<quint32>(static_cast<quint64>(a.toInt())), out);
        out += 4;
    }
    return true;
}

void SendQueue::sendBundles(const QList<OscMessage>& messages)
{
    for (const OscMessage& m : messages)
        log(m.address(), m.args());
    packAndSend(messages);
}

void SendQueue::clear()
{
    m_flushLimiter->reset();
    m_queue.clear();
    m_pending.clear();
}

void SendQueue::flush()
{
    if (m_queue.isEmpty())
        return;
    const QList<OscMessage> queue = std::exchange(m_queue, {});
    if (!m_peer.ready())
        return;
    if (queue.size() == 1)
        sendBytesNow(queue.first().bytes());
    else
        packAndSend(queue);
}

void SendQueue::packAndSend(const QList<OscMessage>& messages)
{
    // A socket may keep what it is given (a deferred send does), so each
    // bundle leaves the reused buffer as its own copy.
    packOscBundles(messages, m_bundleBuffer, [this](QByteArrayView bundle) { sendBytesNow(bundle.toByteArray()); });
}

bool SendQueue::sendBytesNow(const QByteArray& bytes)
{
    if (!m_peer.ready())
        return false;
    DatagramSocket& socket = *m_peer.socket;
    QString line;
    try {
        const qint64 written = socket.writeDatagram(bytes, *m_peer.address, *m_peer.port);
        if (written >= bytes.size())
            return true;
        if (written >= 0) {
            m_pending.append(Pending{bytes, *m_peer.address, *m_peer.port});
            socket.setWriteNotificationsEnabled(true);
            return true;
        }
        line = QStringLiteral("Deferred OSC send failed: %1").arg(socket.errorString());
    } catch (const std::system_error& e) {
        line = QStringLiteral("OSC send failed (OSError): %1").arg(QString::fromStdString(e.what()));
    } catch (...) {
        line = QStringLiteral("OSC send failed: %1").arg(errorText(std::current_exception()));
    }
    debugPrint(line);
    m_pending.clear();
    if (m_peer.socket)
        m_peer.socket->setWriteNotificationsEnabled(false);
    return false;
}

void SendQueue::onWritable(DatagramSocket* socket)
{
    if (!m_peer.holds(socket) || m_pending.isEmpty())
        return;
    QString line;
    try {
        const Pending& first = m_pending.first();
        const qint64 written = socket->writeDatagram(first.bytes, first.address, first.port);
        if (written >= first.bytes.size()) {
            m_pending.removeFirst();
            if (m_pending.isEmpty())
                socket->setWriteNotificationsEnabled(false);
            return;
        }
        if (written >= 0)
            return;
        line = QStringLiteral("Deferred OSC send failed: %1").arg(socket->errorString());
    } catch (const std::system_error& e) {
        line = QStringLiteral("Deferred send OSError: %1").arg(QString::fromStdString(e.what()));
    } catch (...) {
        line = QStringLiteral("Deferred send failed: %1").arg(errorText(std::current_exception()));
    }
    debugPrint(line);
    m_pending.clear();
    socket->setWriteNotificationsEnabled(false);
}

bool SendQueue::loggedAddress(const QString& address)
{
    // A request asked thousands of times in a row sends on one address:
    // its answer is kept rather than scanned for again each time.
    if (m_checkedAddress && address == *m_checkedAddress)
        return m_checkedLogged;
    m_checkedAddress = address;
    m_checkedLogged = address != kAck && address != kSync && !address.startsWith(QLatin1String("/firmware"))
        && !address.contains(u"/nor/");
    return m_checkedLogged;
}

void SendQueue::log(const QString& address, const OscArgs& args)
{
    if (!loggedAddress(address) || !loggableArgs(args))
        return;
    m_logAddress = address;
    m_logArgs = args;
    m_logLimiter->request();
}

void SendQueue::writeLog()
{
    if (!m_logAddress)
        return;
    const QString address = *std::exchange(m_logAddress, std::nullopt);
    const OscArgs args = std::exchange(m_logArgs, {});
    logOscMessage(address, args, QByteArray(), Direction::sent, OscStatus::ok);
}

} // namespace velto
