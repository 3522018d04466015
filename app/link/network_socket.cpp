#include "app/link/network_socket.h"

#include <QHostInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <algorithm>

namespace velto {
namespace {

// Larger than any UDP payload.
constexpr qsizetype kLargestDatagram = 65536;

class UdpDatagramSocket final : public DatagramSocket {
public:
    UdpDatagramSocket()
    {
        QObject::connect(&m_socket, &QUdpSocket::readyRead, this, &DatagramSocket::readyRead);
    }

    bool bind(QAbstractSocket::NetworkLayerProtocol family) override
    {
        const QHostAddress any =
            family == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::AnyIPv6) : QHostAddress(QHostAddress::AnyIPv4);
        // No address reuse: another program must not be able to share our port.
        if (!m_socket.bind(any, 0, QAbstractSocket::DontShareAddress))
            return false;
        // QUdpSocket has no write-readiness signal; watch the descriptor.
        m_writeNotifier = new QSocketNotifier(m_socket.socketDescriptor(), QSocketNotifier::Write, this);
        m_writeNotifier->setEnabled(false);
        QObject::connect(m_writeNotifier, &QSocketNotifier::activated, this, &DatagramSocket::readyWrite);
        return true;
    }

    quint16 localPort() const override { return m_socket.localPort(); }

    qint64 writeDatagram(const QByteArray& datagram, const QHostAddress& to, quint16 port) override
    {
        const qint64 written = m_socket.writeDatagram(datagram, to, port);
        // A full send buffer is not an error: the datagram waits for readiness.
        if (written < 0 && m_socket.error() == QAbstractSocket::TemporaryError)
            return 0;
        return written;
    }

    bool hasPendingDatagrams() const override { return m_socket.hasPendingDatagrams(); }

    bool readDatagram(ReceivedDatagram* out) override
    {
        // One read per datagram, straight into the caller's storage, which
        // is kept from one read to the next: no size asked first, no copy.
        QByteArray& data = out->data;
        if (!data.isDetached() || data.capacity() < kLargestDatagram)
            data = QByteArray(kLargestDatagram, Qt::Uninitialized);
        else
            data.resize(kLargestDatagram);
        const qint64 read = m_socket.readDatagram(data.data(), data.size(), &out->sender, &out->senderPort);
        data.resize(std::max<qint64>(read, 0));
        return read >= 0;
    }

    void setWriteNotificationsEnabled(bool on) override
    {
        if (m_writeNotifier)
            m_writeNotifier->setEnabled(on);
    }

    QString errorString() const override { return m_socket.errorString(); }

    void close() override
    {
        delete m_writeNotifier;
        m_writeNotifier = nullptr;
        m_socket.close();
    }

private:
    QUdpSocket m_socket;
    QSocketNotifier* m_writeNotifier = nullptr;
};

class SystemHostResolver final : public HostResolver {
public:
    int lookup(const QString& host, QAbstractSocket::NetworkLayerProtocol family, Done done) override
    {
        return QHostInfo::lookupHost(host, &m_context, [family, done = std::move(done)](const QHostInfo& info) {
            QList<QHostAddress> found;
            if (info.error() == QHostInfo::NoError) {
                for (const QHostAddress& a : info.addresses())
                    if (a.protocol() == family)
                        found << a;
            }
            done(found);
        });
    }

    void abort(int id) override { QHostInfo::abortHostLookup(id); }

private:
    QObject m_context;
};

} // namespace

std::unique_ptr<DatagramSocket> createUdpDatagramSocket()
{
    return std::make_unique<UdpDatagramSocket>();
}

std::shared_ptr<HostResolver> systemHostResolver()
{
    return std::make_shared<SystemHostResolver>();
}

} // namespace velto
