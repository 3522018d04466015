#include "app/link/network_socket.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QSocketNotifier>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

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

#ifdef Q_OS_LINUX
// Reads up to a batch of datagrams with one recvmmsg and hands them out one
// at a time: under a stream, a pass costs one system call rather than two a
// datagram, and nothing of QUdpSocket's per-datagram work is left.
class BatchedUdpSocket final : public DatagramSocket {
public:
    BatchedUdpSocket() = default;
    ~BatchedUdpSocket() override { closeDescriptor(); }
    BatchedUdpSocket(const BatchedUdpSocket&) = delete;
    BatchedUdpSocket& operator=(const BatchedUdpSocket&) = delete;

    bool bind(QAbstractSocket::NetworkLayerProtocol family) override
    {
        close();
        m_family = family == QAbstractSocket::IPv6Protocol ? AF_INET6 : AF_INET;
        const int fd = ::socket(m_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            m_error = socketErrorText(errno);
            return false;
        }
        const int on = 1;
        // Only IPv6 on an IPv6 socket, and broadcasts allowed, as a QUdpSocket
        // bound to the same address has them.
        if (m_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
        // No SO_REUSEADDR: another program must not be able to share our port.
        sockaddr_storage any {};
        socklen_t length = 0;
        if (m_family == AF_INET6) {
            auto* a6 = reinterpret_cast<sockaddr_in6*>(&any);
            a6->sin6_family = AF_INET6;
            a6->sin6_addr = in6addr_any;
            length = sizeof(sockaddr_in6);
        } else {
            auto* a4 = reinterpret_cast<sockaddr_in*>(&any);
            a4->sin_family = AF_INET;
            a4->sin_addr.s_addr = htonl(INADDR_ANY);
            length = sizeof(sockaddr_in);
        }
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), length) != 0) {
            m_error = bindErrorText(errno);
            ::close(fd);
            return false;
        }
        sockaddr_storage bound {};
        socklen_t boundLength = sizeof(bound);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0)
            m_localPort = qFromBigEndian(m_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                                                              : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
        m_fd = fd;
        m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        QObject::connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
        m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        m_writeNotifier->setEnabled(false);
        QObject::connect(m_writeNotifier, &QSocketNotifier::activated, this, &DatagramSocket::readyWrite);
        return true;
    }

    quint16 localPort() const override { return m_fd < 0 ? 0 : m_localPort; }

    qint64 writeDatagram(const QByteArray& datagram, const QHostAddress& to, quint16 port) override
    {
        if (m_fd < 0) {
            m_error = QStringLiteral("Unable to send a datagram");
            return -1;
        }
        sockaddr_storage target {};
        const socklen_t length = socketAddress(to, port, &target);
        ssize_t sent = 0;
        do {
            sent = ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
                            reinterpret_cast<const sockaddr*>(&target), length);
        } while (sent < 0 && errno == EINTR);
        if (sent >= 0)
            return sent;
        // A full send buffer is not an error: the datagram waits for readiness.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        m_error = sendErrorText(errno);
        return -1;
    }

    bool hasPendingDatagrams() const override
    {
        if (m_next < m_count)
            return true;
        if (m_fd < 0)
            return false;
        // The read in this read event saw the socket empty; what came since
        // brings the next event, as the notifier is on.
        if (m_readEvent == ReadEvent::emptied)
            return false;
        // A look, not a read: what waits in the socket still wakes the loop.
        char byte = 0;
        ssize_t peeked = 0;
        do {
            peeked = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        } while (peeked < 0 && errno == EINTR);
        return peeked >= 0;
    }

    bool readDatagram(ReceivedDatagram* out) override
    {
        if (m_readEvent == ReadEvent::unread)
            m_readEvent = ReadEvent::read;
        for (;;) {
            if (m_next == m_count && !refill()) {
                // Nothing left to hand out: the socket wakes the loop again.
                if (m_readNotifier)
                    m_readNotifier->setEnabled(true);
                return false;
            }
            const mmsghdr& header = m_headers[size_t(m_next)];
            const int slot = m_next++;
            // A datagram cut short never goes on as if it were whole. The
            // slots hold the largest UDP payload, so only a jumbogram can be.
            if (header.msg_hdr.msg_flags & MSG_TRUNC)
                continue;
            handOut(slot, header, out);
            break;
        }
        if (m_next < m_count) {
            // The rest of the batch is out of the socket's sight: its read
            // events cannot say it waits, so a turn of the loop says it.
            if (m_readNotifier)
                m_readNotifier->setEnabled(false);
            announceLater();
        } else if (m_readNotifier) {
            m_readNotifier->setEnabled(true);
        }
        return true;
    }

    void setWriteNotificationsEnabled(bool on) override
    {
        if (m_writeNotifier)
            m_writeNotifier->setEnabled(on);
    }

    QString errorString() const override { return m_error; }

    void close() override { closeDescriptor(); }

private:
    static constexpr int kBatch = 32;

    // Where a read event stands while its readyRead() runs.
    enum class ReadEvent {
        none,     // outside one
        unread,   // nothing read yet
        read,     // read, the socket may hold more
        emptied,  // the last read saw the socket empty
    };

    void onReadable()
    {
        // A loop nested in the reader before it read: quiet until it reads.
        if (m_readEvent == ReadEvent::unread) {
            m_readNotifier->setEnabled(false);
            return;
        }
        const ReadEvent outer = std::exchange(m_readEvent, ReadEvent::unread);
        const QPointer<BatchedUdpSocket> alive(this);
        QSocketNotifier* const notifier = m_readNotifier;
        emit readyRead();
        if (!alive)
            return;
        // A reader may leave datagrams waiting on purpose, and must not be
        // woken again for them until it reads. One that read keeps the
        // notifier as its reads left it: switching it costs the loop a
        // wake-up each way.
        if (m_readEvent == ReadEvent::unread && m_readNotifier == notifier && notifier)
            notifier->setEnabled(false);
        // What an inner event saw empty may have filled since.
        m_readEvent = outer == ReadEvent::emptied ? ReadEvent::read : outer;
    }

    void closeDescriptor()
    {
        // Later: this may run inside one of the notifiers' own events.
        for (QSocketNotifier* notifier : {m_readNotifier, m_writeNotifier}) {
            if (notifier) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        }
        m_readNotifier = nullptr;
        m_writeNotifier = nullptr;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_next = 0;
        m_count = 0;
        // A descriptor bound anew is read as if outside any event.
        m_readEvent = ReadEvent::none;
    }

    // One system call for up to a batch; false when none waits or the read
    // failed (errorString() says why).
    bool refill()
    {
        m_next = 0;
        m_count = 0;
        if (m_fd < 0)
            return false;
        if (!m_storage) {
            // Untouched until a datagram lands in it: a small one costs a page.
            m_storage.reset(new char[size_t(kBatch) * size_t(kLargestDatagram)]);
            for (int i = 0; i < kBatch; ++i) {
                m_vectors[size_t(i)] = iovec{m_storage.get() + size_t(i) * size_t(kLargestDatagram), size_t(kLargestDatagram)};
                msghdr& h = m_headers[size_t(i)].msg_hdr;
                h = msghdr{};
                h.msg_iov = &m_vectors[size_t(i)];
                h.msg_iovlen = 1;
                h.msg_name = &m_names[size_t(i)];
            }
        }
        // Only the headers of what the last call received were written to.
        for (int i = 0; i < m_headersWritten; ++i) {
            m_headers[size_t(i)].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
            m_headers[size_t(i)].msg_hdr.msg_flags = 0;
        }
        int received = 0;
        do {
            received = ::recvmmsg(m_fd, m_headers.data(), kBatch, MSG_DONTWAIT, nullptr);
        } while (received < 0 && errno == EINTR);
        m_headersWritten = std::max(received, 0);
        const bool failed = received < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
        if (failed)
            m_error = receiveErrorText(errno);
        // A batch that came back short, or none, found the socket empty.
        if (m_readEvent != ReadEvent::none)
            m_readEvent = !failed && received < kBatch ? ReadEvent::emptied : ReadEvent::read;
        if (received <= 0)
            return false;
        m_count = received;
        return true;
    }

    void handOut(int slot, const mmsghdr& header, ReceivedDatagram* out)
    {
        // The one copy: into the caller's storage, whose capacity is kept.
        const qsizetype length = qsizetype(header.msg_len);
        QByteArray& data = out->data;
        if (!data.isDetached() || data.capacity() < length) {
            QByteArray fresh;
            fresh.reserve(std::max<qsizetype>(length, 2048));
            data = std::move(fresh);
        }
        data.resize(length);
        std::memcpy(data.data(), m_vectors[size_t(slot)].iov_base, size_t(length));

        // The sender is mostly the same one: its address is built once.
        const auto& name = m_names[size_t(slot)];
        if (!sameSenderHost(name, header.msg_hdr.msg_namelen)) {
            std::memcpy(&m_lastName, &name, header.msg_hdr.msg_namelen);
            m_lastNameLength = header.msg_hdr.msg_namelen;
            m_lastSender = senderAddress(name);
        }
        out->sender = m_lastSender;
        out->senderPort = qFromBigEndian(name.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(name).sin6_port
                                                                    : reinterpret_cast<const sockaddr_in&>(name).sin_port);
    }

    bool sameSenderHost(const sockaddr_storage& name, socklen_t length) const
    {
        if (length != m_lastNameLength || name.ss_family != m_lastName.ss_family)
            return false;
        if (name.ss_family == AF_INET6) {
            const auto& a = reinterpret_cast<const sockaddr_in6&>(name);
            const auto& b = reinterpret_cast<const sockaddr_in6&>(m_lastName);
            return a.sin6_scope_id == b.sin6_scope_id && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof(in6_addr)) == 0;
        }
        if (name.ss_family == AF_INET) {
            return reinterpret_cast<const sockaddr_in&>(name).sin_addr.s_addr
                == reinterpret_cast<const sockaddr_in&>(m_lastName).sin_addr.s_addr;
        }
        return false;
    }

    static QHostAddress senderAddress(const sockaddr_storage& name)
    {
        if (name.ss_family == AF_INET6) {
            const auto& a6 = reinterpret_cast<const sockaddr_in6&>(name);
            QHostAddress address(a6.sin6_addr.s6_addr);
            if (a6.sin6_scope_id != 0)
                address.setScopeId(QNetworkInterface::interfaceNameFromIndex(int(a6.sin6_scope_id)));
            return address;
        }
        if (name.ss_family == AF_INET)
            return QHostAddress(qFromBigEndian(reinterpret_cast<const sockaddr_in&>(name).sin_addr.s_addr));
        return QHostAddress();
    }

    // `to` as QUdpSocket puts it: an IPv4 address on an IPv6 socket goes as
    // its mapped form, an IPv6 one on an IPv4 socket fails to send.
    socklen_t socketAddress(const QHostAddress& to, quint16 port, sockaddr_storage* out) const
    {
        if (m_family == AF_INET6 || to.protocol() != QAbstractSocket::IPv4Protocol) {
            auto* a6 = reinterpret_cast<sockaddr_in6*>(out);
            a6->sin6_family = AF_INET6;
            a6->sin6_port = qToBigEndian(port);
            const Q_IPV6ADDR bytes = to.toIPv6Address();
            std::memcpy(&a6->sin6_addr, &bytes, sizeof(bytes));
            const QString scope = to.scopeId();
            if (!scope.isEmpty()) {
                bool numeric = false;
                const uint index = scope.toUInt(&numeric);
                a6->sin6_scope_id = numeric ? index : uint(QNetworkInterface::interfaceIndexFromName(scope));
            }
            return sizeof(sockaddr_in6);
        }
        auto* a4 = reinterpret_cast<sockaddr_in*>(out);
        a4->sin_family = AF_INET;
        a4->sin_port = qToBigEndian(port);
        a4->sin_addr.s_addr = qToBigEndian(to.toIPv4Address());
        return sizeof(sockaddr_in);
    }

    void announceLater()
    {
        if (m_announcing)
            return;
        m_announcing = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_announcing = false;
                if (m_fd >= 0 && m_next < m_count)
                    emit readyRead();
            },
            Qt::QueuedConnection);
    }

    // The texts a QUdpSocket gives for the same failures.
    static QString socketErrorText(int error)
    {
        switch (error) {
        case EAFNOSUPPORT:
        case EPROTONOSUPPORT:
        case EINVAL:
            return QStringLiteral("The protocol type is not supported");
        case ENFILE:
        case EMFILE:
        case ENOBUFS:
        case ENOMEM:
            return QStringLiteral("Out of resources");
        case EACCES:
            return QStringLiteral("Permission denied");
        default:
            return qt_error_string(error);
        }
    }
    static QString bindErrorText(int error)
    {
        switch (error) {
        case EADDRINUSE:
            return QStringLiteral("The bound address is already in use");
        case EACCES:
            return QStringLiteral("The address is protected");
        case EINVAL:
            return QStringLiteral("Unsupported socket operation");
        case EADDRNOTAVAIL:
            return QStringLiteral("The address is not available");
        default:
            return qt_error_string(error);
        }
    }
    static QString sendErrorText(int error)
    {
        switch (error) {
        case EMSGSIZE:
            return QStringLiteral("Datagram was too large to send");
        case ECONNRESET:
            return QStringLiteral("The remote host closed the connection");
        default:
            return QStringLiteral("Unable to send a datagram");
        }
    }
    static QString receiveErrorText(int error)
    {
        if (error == ECONNREFUSED)
            return QStringLiteral("Connection refused");
        return QStringLiteral("Unable to receive a message");
    }

    int m_fd = -1;
    int m_family = AF_INET;
    quint16 m_localPort = 0;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QString m_error;
    bool m_announcing = false;
    ReadEvent m_readEvent = ReadEvent::none;

    // The batch: m_count datagrams read, m_next the next to hand out.
    int m_next = 0;
    int m_count = 0;
    std::unique_ptr<char[]> m_storage;
    std::array<iovec, kBatch> m_vectors {};
    std::array<sockaddr_storage, kBatch> m_names {};
    std::array<mmsghdr, kBatch> m_headers {};
    int m_headersWritten = kBatch;

    sockaddr_storage m_lastName {};
    socklen_t m_lastNameLength = 0;
    QHostAddress m_lastSender;
};
#endif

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
#ifdef Q_OS_LINUX
    return std::make_unique<BatchedUdpSocket>();
#else
    return std::make_unique<UdpDatagramSocket>();
#endif
}

std::shared_ptr<HostResolver> systemHostResolver()
{
    return std::make_shared<SystemHostResolver>();
}

} // namespace velto
