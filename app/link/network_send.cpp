// Network, sending: the 33 ms coalescing queue, bundles, deferred writes and
// the sent-message log, the last two paced by one kind of rate limiter.
#include "app/link/network.h"

#include "app/link/debug_log.h"
#include "app/link/network_common.h"
#include "app/formats/osc_bundle.h"
#include "app/link/osc_log_records.h"

#include <algorithm>
#include <system_error>

namespace velto {

using namespace std::chrono_literals;
using namespace network_detail;

namespace {

// Arguments the log can show; a blob or anything else keeps a message out of it.
bool loggableArgs(const OscArgs& args)
{
    for (const OscArg& a : args)
        if (!a.isInt() && !a.isReal() && !a.isBool() && !a.isString())
            return false;
    return true;
}

// The last two non-empty segments are "lut" and "Y": the luma curve, which
// only the device sends. Scanned in place; this runs for every send.
bool isLumaCurveAddress(const QString& address)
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

RequestResult<void> refusedSend(const QString& address)
{
    return {RequestError::refused, QStringLiteral("the link did not take ") + address};
}

} // namespace

bool Network::bypassesQueue(const QString& address, const OscArgs& args)
{
    if (address == kSync || address == kAck || address.startsWith(QLatin1String("/firmware")))
        return true;
    for (const OscArg& a : args)
        if (!a.isInt() && !a.isReal() && !a.isString() && !a.isBool())
            return true;
    return false;
}

RequestResult<void> Network::sendOscMessage(const QString& address, const OscArgs& args, bool immediate)
{
    if (isLumaCurveAddress(address))
        return refusedSend(address);
    if (!isConnected() && address != kSync && address != kAck) {
        debugPrint(QStringLiteral("Not connected"));
        return refusedSend(address);
    }
    if (!immediate && !bypassesQueue(address, args)) {
        OscResult<OscMessage> built = OscMessage::build(address, args);
        if (!built)
            return {RequestError::notBuildable, built.error()};
        logSend(address, args);
        enqueue(built.value());
        return {};
    }
    // Encoded into storage kept for the next one: a request waiting for its
    // reply is sent thousands of times in a row. A deferred write keeps its
    // own copy of the bytes.
    const OscResult<qsizetype> encoded = encodeOscMessage(address, args, m_sendBuffer);
    if (!encoded)
        return {RequestError::notBuildable, encoded.error()};
    logSend(address, args);
    if (!sendBytesNow(m_sendBuffer))
        return refusedSend(address);
    return {};
}

void Network::sendOscBundle(const QList<OscMessage>& messages)
{
    if (!isConnected()) {
        debugPrint(QStringLiteral("Not connected"));
        return;
    }
    if (messages.isEmpty())
        return;
    for (const OscMessage& m : messages)
        logSend(m.address(), m.args());
    sendBundles(messages);
}

void Network::enqueue(const OscMessage& message)
{
    m_txQueue.append(message);
    m_txLimiter->request();
}

void Network::flush()
{
    if (m_txQueue.isEmpty())
        return;
    const QList<OscMessage> queue = std::exchange(m_txQueue, {});
    if (!m_socket || !m_remoteAddress || !m_remotePort)
        return;
    if (queue.size() == 1)
        sendBytesNow(queue.first().bytes());
    else
        sendBundles(queue);
}

void Network::sendBundles(const QList<OscMessage>& messages)
{
    // A socket may keep what it is given (a deferred send does), so each
    // bundle leaves the reused buffer as its own copy.
    packOscBundles(messages, m_bundleBuffer, [this](QByteArrayView bundle) { sendBytesNow(bundle.toByteArray()); });
}

bool Network::sendBytesNow(const QByteArray& bytes)
{
    if (!m_socket || !m_remoteAddress || !m_remotePort)
        return false;
    QString line;
    try {
        const qint64 written = m_socket->writeDatagram(bytes, *m_remoteAddress, *m_remotePort);
        if (written >= bytes.size())
            return true;
        if (written >= 0) {
            m_pendingSends.append(Pending{bytes, *m_remoteAddress, *m_remotePort});
            m_socket->setWriteNotificationsEnabled(true);
            return true;
        }
        line = QStringLiteral("Deferred OSC send failed: %1").arg(m_socket->errorString());
    } catch (const std::system_error& e) {
        line = QStringLiteral("OSC send failed (OSError): %1").arg(QString::fromStdString(e.what()));
    } catch (...) {
        line = QStringLiteral("OSC send failed: %1").arg(errorText(std::current_exception()));
    }
    debugPrint(line);
    m_pendingSends.clear();
    if (m_socket)
        m_socket->setWriteNotificationsEnabled(false);
    return false;
}

void Network::logSend(const QString& address, const OscArgs& args)
{
    if (address == kAck || address == kSync || address.startsWith(QLatin1String("/firmware"))
        || address.contains(u"/nor/") || !loggableArgs(args))
        return;
    m_logAddress = address;
    m_logArgs = args;
    m_logLimiter->request();
}

void Network::writeLog()
{
    if (!m_logAddress)
        return;
    const QString address = *std::exchange(m_logAddress, std::nullopt);
    const OscArgs args = std::exchange(m_logArgs, {});
    logOscMessage(address, args, QByteArray(), Direction::sent, OscStatus::ok);
}

void Network::onSocketWritable(DatagramSocket* socket)
{
    if (socket != m_socket.get() || m_pendingSends.isEmpty())
        return;
    QString line;
    try {
        const Pending& first = m_pendingSends.first();
        const qint64 written = socket->writeDatagram(first.bytes, first.address, first.port);
        if (written >= first.bytes.size()) {
            m_pendingSends.removeFirst();
            if (m_pendingSends.isEmpty())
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
    m_pendingSends.clear();
    socket->setWriteNotificationsEnabled(false);
}

} // namespace velto
