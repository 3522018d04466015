#pragma once

// The link's way in: reads what waits on the socket, up to 64 datagrams a
// pass with the rest in the next turn of the loop, hears only the connected
// device (others are reported at most once a second), reads each message or
// bundle in place and hands the values to the registry. A datagram after a
// frame without a read is read in its own turn; while they keep coming, the
// socket is read once a frame, so a stream wakes the loop about once a frame
// rather than once a datagram. While a request holds the device's turn, its
// answer is awaited and every datagram is read as it comes.
#include "app/link/link_peer.h"
#include "app/link/link_watch.h"
#include "app/link/network_clock.h"
#include "app/formats/osc_codec.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velto {

class DatagramIntake {
public:
    // Every message from the device tells `watch` it was heard; its "/ack"
    // goes to `acknowledged` instead of the registry.
    DatagramIntake(LinkPeer& peer, NetworkClock& clock, LinkWatch& watch, std::function<void()> acknowledged);
    ~DatagramIntake();
    DatagramIntake(const DatagramIntake&) = delete;
    DatagramIntake& operator=(const DatagramIntake&) = delete;

    // The socket has datagrams waiting. Not the bound one: they are read and
    // dropped.
    void onReadable(DatagramSocket* socket);
    // A pass left for later is not needed any more.
    void stop();

private:
    using Time = std::chrono::microseconds;

    bool readsAtOnce() const;
    void requestWaits();
    void drain(DatagramSocket* socket);
    void reportStranger(const ReceivedDatagram& datagram);
    void handleDatagram(DatagramSocket* socket, const ReceivedDatagram& datagram);
    void handleBundle(DatagramSocket* socket, const ReceivedDatagram& datagram);
    void handleMessage(const OscMessageView& message);

    LinkPeer& m_peer;
    NetworkClock& m_clock;
    LinkWatch& m_watch;
    std::function<void()> m_acknowledged;
    std::unique_ptr<NetworkTimer> m_nextPass;
    std::unique_ptr<NetworkTimer> m_framePass;
    // When the last pass began, on the link's clock.
    std::optional<Time> m_lastRead;
    QMetaObject::Connection m_requestStarts;
    // The storage the drain reads datagrams into, kept between passes.
    std::unique_ptr<ReceivedDatagram> m_spare;
    // The address of the last message heard, as bytes and as text.
    QByteArray m_lastAddressBytes;
    std::optional<QString> m_lastAddress;
    std::optional<Time> m_lastStrangerLine;
    // A message of the device's was handled in the pass that runs.
    bool m_heardInPass = false;
    int m_strangersSinceLine = 0;
};

} // namespace velto
