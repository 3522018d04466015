#pragma once

// The link's UDP socket and host lookup, behind small interfaces so tests can
// put their own in.
#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace velto {

struct ReceivedDatagram {
    QByteArray data;
    QHostAddress sender;
    quint16 senderPort = 0;
};

class DatagramSocket : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Binds to the wildcard address of `family` (IPv4 or IPv6) and a port the
    // system picks, without address reuse. On failure errorString() says why.
    virtual bool bind(QAbstractSocket::NetworkLayerProtocol family) = 0;
    virtual quint16 localPort() const = 0;
    // Returns the bytes written: all of them, fewer (0) when the socket cannot
    // take the datagram now, or -1 on an error (see errorString()).
    virtual qint64 writeDatagram(const QByteArray& datagram, const QHostAddress& to, quint16 port) = 0;
    virtual bool hasPendingDatagrams() const = 0;
    // The next waiting datagram; false when none is waiting or it could not
    // be read. The storage `out` already holds may be reused.
    virtual bool readDatagram(ReceivedDatagram* out) = 0;
    // While on, readyWrite() is emitted whenever the socket can take a datagram.
    virtual void setWriteNotificationsEnabled(bool on) = 0;
    virtual QString errorString() const = 0;
    virtual void close() = 0;

signals:
    void readyRead();
    void readyWrite();
};

using DatagramSocketFactory = std::function<std::unique_ptr<DatagramSocket>()>;

// A UDP socket with write-readiness events. On Linux it reads a batch of
// datagrams with one system call; elsewhere it is a QUdpSocket.
std::unique_ptr<DatagramSocket> createUdpDatagramSocket();

class HostResolver {
public:
    using Done = std::function<void(const QList<QHostAddress>& addresses)>;
    virtual ~HostResolver() = default;
    // Looks up the host's addresses of one family (IPv4 or IPv6) and calls
    // `done` once, later, on the event loop; a failed lookup gives an empty
    // list. Returns an id for abort().
    virtual int lookup(const QString& host, QAbstractSocket::NetworkLayerProtocol family, Done done) = 0;
    // `done` of that lookup is not called.
    virtual void abort(int id) = 0;
};

// QHostInfo; one per link, so its lookups end with it.
std::shared_ptr<HostResolver> systemHostResolver();

} // namespace velto
