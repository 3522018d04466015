#include "app/link/datagram_intake.h"

#include "app/link/debug_log.h"
#include "app/formats/osc_bundle.h"
#include "app/link/frame_tick.h"
#include "app/link/osc_registry.h"
#include "app/link/receive_pass.h"
#include "app/link/request_queue.h"
#include "engine/error_guard.h"

#include <QObject>

#include <utility>

namespace velto {

using namespace std::chrono_literals;
using namespace network_detail;

namespace {

constexpr int kDatagramsPerPass = 64;
constexpr auto kStrangerReportInterval = 1s;

} // namespace

DatagramIntake::DatagramIntake(LinkPeer& peer, NetworkClock& clock, LinkWatch& watch,
    std::function<void()> acknowledged)
    : m_peer(peer)
    , m_clock(clock)
    , m_watch(watch)
    , m_acknowledged(std::move(acknowledged))
    , m_nextPass(clock.createTimer([this] {
        if (m_peer.socket)
            drain(m_peer.socket.get());
    }))
    // The frame's pass only spaces the reads out, so it waits on the event
    // loop's own time rather than the link's clock: a link whose clock
    // stands still (a test's) still hears everything within a frame.
    , m_framePass(systemNetworkClock()->createTimer([this] {
        if (m_peer.socket)
            drain(m_peer.socket.get());
    }))
{
    m_requestStarts =
        QObject::connect(&RequestQueue::instance(), &RequestQueue::becameBusy, [this] { requestWaits(); });
}

DatagramIntake::~DatagramIntake()
{
    QObject::disconnect(m_requestStarts);
}

void DatagramIntake::stop()
{
    m_nextPass->stop();
    m_framePass->stop();
    // The next link's first datagram is read in its own turn.
    m_lastRead.reset();
}

bool DatagramIntake::readsAtOnce() const
{
    // Every ask holds the queue's turn while it waits for its answer: a round
    // trip must not wait for the frame.
    if (!RequestQueue::instance().isIdle())
        return true;
    // The quiet spell is the link's time, as its watchdog and time-outs are.
    return !m_lastRead || m_clock.now() - *m_lastRead >= FrameTick::kFrame;
}

void DatagramIntake::requestWaits()
{
    // Datagrams left for the frame hold back the socket's read events, and
    // with them the answer: they are read in the next turn instead.
    if (m_framePass->isActive())
        m_framePass->start(Time(0), false);
}

void DatagramIntake::onReadable(DatagramSocket* socket)
{
    try {
        if (!m_peer.holds(socket)) {
            ReceivedDatagram ignored;
            while (socket->hasPendingDatagrams() && socket->readDatagram(&ignored)) {
            }
            return;
        }
        if (readsAtOnce()) {
            m_framePass->stop();
            drain(socket);
            return;
        }
        // Left unread, the socket gives no more read events until the pass,
        // however many datagrams come meanwhile.
        if (!m_framePass->isActive())
            m_framePass->start(FrameTick::kFrame - (m_clock.now() - *m_lastRead), false);
    } catch (...) {
        debugPrint(QStringLiteral("⚠️ _onSocketEvent error: %1\n%2")
                       .arg(errorText(std::current_exception()), engine::currentStackTrace()));
    }
}

void DatagramIntake::drain(DatagramSocket* socket)
{
    // Requests answered in this batch go on once all of it is handled. The
    // pass ends last: what goes on may drop the link, or end it.
    const ReceivePass pass;
    m_lastRead = m_clock.now();
    // The datagram's storage is kept for the next pass. A pass nested in a
    // listener's own event loop finds none and reads into its own, as the
    // outer pass still reads its bytes.
    std::unique_ptr<ReceivedDatagram> datagram = std::move(m_spare);
    if (!datagram)
        datagram = std::make_unique<ReceivedDatagram>();
    int handled = 0;
    // A pass nested in a listener's loop leaves the outer one's mark as it was.
    const bool outerHeard = std::exchange(m_heardInPass, false);
    // A listener may connect or disconnect; the pass ends with its socket.
    // One read per datagram; after it a look whether another waits, which
    // costs less than a read that finds none.
    while (m_peer.holds(socket) && socket->readDatagram(datagram.get())) {
        handleDatagram(socket, *datagram);
        if (++handled == kDatagramsPerPass) {
            if (m_peer.holds(socket) && !m_nextPass->isActive())
                m_nextPass->start(std::chrono::microseconds(0), false);
            break;
        }
        if (!m_peer.holds(socket) || !socket->hasPendingDatagrams())
            break;
    }
    // The device was heard in this pass: one reading of the clock for all
    // of its messages, which the watchdog counts in seconds.
    if (std::exchange(m_heardInPass, outerHeard) && m_peer.holds(socket))
        m_watch.heard();
    m_spare = std::move(datagram);
}

void DatagramIntake::reportStranger(const ReceivedDatagram& datagram)
{
    const Time now = m_clock.now();
    if (m_lastStrangerLine && now - *m_lastStrangerLine < kStrangerReportInterval) {
        ++m_strangersSinceLine;
        return;
    }
    QString line = QStringLiteral("Ignored a datagram from %1: not the connected device")
                       .arg(endpointText(datagram.sender, datagram.senderPort));
    if (m_strangersSinceLine > 0)
        line += QStringLiteral(" (%1 more ignored since the last report)").arg(m_strangersSinceLine);
    debugPrint(line);
    m_lastStrangerLine = now;
    m_strangersSinceLine = 0;
}

void DatagramIntake::handleDatagram(DatagramSocket* socket, const ReceivedDatagram& datagram)
{
    // Anyone on the network can send to our port; only the device is heard.
    if (!m_peer.fromDevice(datagram)) {
        reportStranger(datagram);
        return;
    }
    const auto parseFailed = [&datagram](const QString& why) {
        debugPrintRepeated(u"Error parsing packet", [&] {
            return QStringLiteral("Error parsing packet (%1) from %2")
                .arg(why, endpointText(datagram.sender, datagram.senderPort));
        });
    };
    try {
        if (isOscBundle(datagram.data)) {
            handleBundle(socket, datagram);
            return;
        }
        // Read in place; values are copied only on their way to the registry.
        OscResult<OscMessageView> decoded = OscMessageView::parse(datagram.data);
        if (!decoded) {
            parseFailed(decoded.error());
            return;
        }
        handleMessage(decoded.value());
    } catch (...) {
        parseFailed(errorText(std::current_exception()));
    }
}

void DatagramIntake::handleBundle(DatagramSocket* socket, const ReceivedDatagram& datagram)
{
    const auto elementFailed = [](const QString& why) {
        debugPrintRepeated(u"Bundle element parse error",
                           [&] { return QStringLiteral("Bundle element parse error: %1").arg(why); });
    };
    for (const QByteArrayView element : splitOscBundle(datagram.data)) {
        // The rest of a bundle from a link that was just dropped is not heard.
        if (!m_peer.holds(socket))
            return;
        try {
            OscResult<OscMessageView> decoded = OscMessageView::parse(element);
            if (!decoded) {
                elementFailed(decoded.error());
                continue;
            }
            handleMessage(decoded.value());
        } catch (...) {
            elementFailed(errorText(std::current_exception()));
        }
    }
}

void DatagramIntake::handleMessage(const OscMessageView& message)
{
    if (message.addressBytes() == QByteArrayView("/ack")) {
        m_watch.heard();
        m_acknowledged();
        return;
    }
    m_heardInPass = true;
    // Replies to a series of requests come on one address, thousands in a
    // row: its text is kept rather than looked up again each time.
    if (!m_lastAddress || message.addressBytes() != QByteArrayView(m_lastAddressBytes)) {
        m_lastAddress = message.address();
        m_lastAddressBytes = message.addressBytes().toByteArray();
    }
    OscRegistry::instance().dispatch(*m_lastAddress, message.args());
}

} // namespace velto
