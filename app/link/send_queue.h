#pragma once

// The link's way out: messages wait up to 33 ms and leave together, as one
// message or bundles of at most 1400 bytes; the handshake, firmware, blobs and
// what the caller wants sent at once skip the wait. A datagram the socket
// cannot take now is written when it can. The sent-message log shows the
// newest message once per 50 ms.
#include "app/link/link_peer.h"
#include "app/link/network_clock.h"
#include "app/link/network_rate_limiter.h"
#include "app/link/request_result.h"
#include "app/formats/osc_codec.h"
#include "app/formats/osc_types.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velto {

class SendQueue {
public:
    SendQueue(LinkPeer& peer, NetworkClock& clock);

    // Only the device sends the luma curve (an address ending in "lut"/"Y").
    static bool deviceOnly(const QString& address);
    static RequestResult<void> refused(const QString& address);

    // Queues the message, or sends it now when it skips the queue or when
    // `immediate`. Not buildable, with nothing sent, for an invalid address or
    // an argument OSC cannot carry; refused when the socket did not take it.
    [[nodiscard]] RequestResult<void> send(const QString& address, const OscArgs& args, bool immediate);
    // Sends at once, past the queue, as bundles of at most 1400 bytes.
    void sendBundles(const QList<OscMessage>& messages);
    // The socket can take a datagram again.
    void onWritable(DatagramSocket* socket);
    // Forgets what waits to go out: the link is dropped or starts anew.
    void clear();

private:
    static bool skipsQueue(const QString& address, const OscArgs& args);
    void flush();
    void packAndSend(const QList<OscMessage>& messages);
    bool sendBytesNow(const QByteArray& bytes);
    bool rewriteNumbers(const QString& address, const OscArgs& args);
    bool loggedAddress(const QString& address);
    void log(const QString& address, const OscArgs& args);
    void writeLog();

    struct Pending {
        QByteArray bytes;
        QHostAddress address;
        quint16 port = 0;
    };

    LinkPeer& m_peer;
    QList<OscMessage> m_queue;
    // What the socket could not take yet, oldest first.
    QList<Pending> m_pending;
    // Bundles are packed here, so a flush allocates nothing once it has grown.
    QByteArray m_bundleBuffer;
    // A message sent at once is encoded here, for the same reason.
    QByteArray m_sendBuffer;
    // The address of the message in it when all its arguments are whole
    // numbers, and how many there are.
    std::optional<QString> m_encodedAddress;
    qsizetype m_encodedNumbers = 0;
    std::unique_ptr<RateLimiter> m_flushLimiter;
    std::optional<QString> m_logAddress;
    OscArgs m_logArgs;
    std::unique_ptr<RateLimiter> m_logLimiter;
    // The last address the log was asked about, and whether it logs it.
    std::optional<QString> m_checkedAddress;
    bool m_checkedLogged = false;
};

} // namespace velto
