#pragma once

// A datagram socket that does what the test says: each write takes the next
// scripted outcome (all of it by default), and datagrams arrive when the test
// delivers them, from the device's 127.0.0.1:9000 unless told otherwise.
// `ScriptedPeer` puts one in a link's peer, bound and addressed.
#include "app/link/link_peer.h"
#include "app/link/network_socket.h"
#include "app/formats/osc_codec.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>

#include <deque>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace velto::test {

class ScriptedSocket final : public DatagramSocket {
public:
    // What one write does: take it all, take nothing for now, fail, or throw
    // an OS error or something else.
    enum class Write { full, none, error, osError, otherError };

    static constexpr quint16 kDevicePort = 9000;

    std::deque<Write> script;
    QList<QByteArray> written;
    std::deque<ReceivedDatagram> incoming;
    bool writeEvents = false;
    bool bindOk = true;
    int closes = 0;

    bool bind(QAbstractSocket::NetworkLayerProtocol) override { return bindOk; }
    quint16 localPort() const override { return 40000; }
    qint64 writeDatagram(const QByteArray& datagram, const QHostAddress&, quint16) override
    {
        const Write w = script.empty() ? Write::full : script.front();
        if (!script.empty())
            script.pop_front();
        switch (w) {
        case Write::full:
            written << datagram;
            return datagram.size();
        case Write::none:
            return 0;
        case Write::error:
            return -1;
        case Write::osError:
            throw std::system_error(std::make_error_code(std::errc::no_buffer_space));
        case Write::otherError:
            throw std::runtime_error("strange failure");
        }
        return -1;
    }
    bool hasPendingDatagrams() const override { return !incoming.empty(); }
    bool readDatagram(ReceivedDatagram* out) override
    {
        if (incoming.empty())
            return false;
        *out = incoming.front();
        incoming.pop_front();
        return true;
    }
    void setWriteNotificationsEnabled(bool on) override { writeEvents = on; }
    QString errorString() const override { return QStringLiteral("Network unreachable"); }
    void close() override { ++closes; }

    // Waits to be read, without a read event.
    void queue(const QByteArray& datagram, const QHostAddress& from = QHostAddress::LocalHost,
        quint16 port = kDevicePort)
    {
        incoming.push_back(ReceivedDatagram{datagram, from, port});
    }
    // Arrives, with its read event.
    void deliver(const QByteArray& datagram, const QHostAddress& from = QHostAddress::LocalHost,
        quint16 port = kDevicePort)
    {
        queue(datagram, from, port);
        emit readyRead();
    }
};

// A peer with a scripted socket, addressed to 127.0.0.1:9000.
struct ScriptedPeer {
    LinkPeer peer;
    ScriptedSocket* socket = nullptr;

    ScriptedPeer()
    {
        auto s = std::make_unique<ScriptedSocket>();
        socket = s.get();
        peer.socket = std::move(s);
        peer.address = QHostAddress(QHostAddress::LocalHost);
        peer.port = ScriptedSocket::kDevicePort;
    }
};

// One message's bytes; the fixture's own messages always build.
inline QByteArray oscBytes(const QString& address, const OscArgs& args = {})
{
    auto built = OscMessage::build(address, args);
    if (!built)
        qFatal("fixture message does not build: %s", qPrintable(built.error()));
    return built.value().bytes();
}

} // namespace velto::test
