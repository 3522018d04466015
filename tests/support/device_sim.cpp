/*
 * Simulates an OSC device on a non-blocking UDP socket, with liblo doing the encoding and
 * decoding. Once start() has bound the socket, a notifier on the event loop calls onReadyRead(),
 * which copies out a batch of datagrams and passes them one by one to take(). take() applies the
 * incoming losses, records, emits the signals and gives every decoded message to handle(), which
 * picks the answer from handlers and held values. Answers leave through reply(), where silence,
 * losses and delay apply, while push(), sendTo() and sendRaw() bypass those. The decoding and
 * encoding helpers keep the last address per thread, because consecutive messages tend to repeat
 * it.
 */
#include "tests/support/device_sim.h"

#include "app/link/network_clock.h"
#include "tests/support/liblo_args.h"

#include <QTimer>
#include <QtEndian>

#include <lo/lo.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace velto::sim {
namespace {

using velto::test::argText;
using velto::test::argValue;

// The length is given because the tag ends in a zero byte that belongs to it; taken as a C string
// it would be 7 bytes long instead of 8.
const QByteArray kBundleTag("#bundle\0", 8);
// Larger than any UDP payload.
constexpr qsizetype kLargestDatagram = 65536;

// False when liblo refuses the argument or the type has no tag here. The message stays the
// caller's to free either way.
bool addArg(lo_message m, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return lo_message_add_int32(m, v.toInt()) == 0;
    case QMetaType::Float:
    case QMetaType::Double:
        return lo_message_add_float(m, v.toFloat()) == 0;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return lo_message_add_int64(m, v.toLongLong()) == 0;
    case QMetaType::Bool:
        return (v.toBool() ? lo_message_add_true(m) : lo_message_add_false(m)) == 0;
    case QMetaType::QString: {
        const QByteArray utf8 = v.toString().toUtf8();
        return lo_message_add_string(m, utf8.constData()) == 0;
    }
    case QMetaType::QByteArray: {
        // The message takes its own copy of the blob, and the blob its own copy of the bytes, so
        // both can go once the argument is added.
        const QByteArray bytes = v.toByteArray();
        lo_blob blob = lo_blob_new(int(bytes.size()), bytes.constData());
        const bool ok = lo_message_add_blob(m, blob) == 0;
        lo_blob_free(blob);
        return ok;
    }
    default:
        // An invalid QVariant has no case above and lands here to become 'N'. A null QString has
        // its own case and goes out as an empty string.
        if (v.isNull())
            return lo_message_add_nil(m) == 0;
        return false;
    }
}

// The text of the bytes last seen, for a text that repeats: a transfer's
// thousands of requests share one address and one set of type tags.
class RepeatedText {
public:
    // `utf8` is not part of the comparison, so one object must be called with the same value each
    // time; the two below keep to that, true for addresses and false for type tags.
    QString text(const char* bytes, bool utf8)
    {
        const QByteArrayView seen(bytes ? bytes : "");
        // m_valid tells "nothing seen yet" from a remembered empty text, which would otherwise
        // compare equal.
        if (m_valid && seen == QByteArrayView(m_bytes))
            return m_text;
        // A real copy, since the view points into bytes that the caller frees or reuses.
        m_bytes = seen.toByteArray();
        m_text = utf8 ? QString::fromUtf8(seen) : QString::fromLatin1(seen);
        m_valid = true;
        return m_text;
    }

private:
    QByteArray m_bytes;
    QString m_text;
    bool m_valid = false;
};

// One per thread, so decoding needs no lock, and one per kind of text, so that an address and the
// tags following it do not push each other out.
thread_local RepeatedText t_lastAddress;
thread_local RepeatedText t_lastTypes;

// Reads a single message, not a bundle. Arguments are appended, so `out` must come with none; the
// sender, the time and inBundle are left to the callers. Nothing is written to `out` on failure.
bool decodeMessage(const QByteArray& bytes, SimMessage* out)
{
    int result = 0;
    QByteArray data = bytes;
    // liblo reads the bytes and copies them; it writes nothing there, so a
    // padded message needs no copy of its own.
    char* readable = const_cast<char*>(data.constData());
    lo_message m = lo_message_deserialise(readable, size_t(data.size()), &result);
    // Our side sends a trailing blob unpadded; liblo wants the padding.
    if (!m && data.size() % 4 != 0) {
        // For 22 bytes, 22 % 4 is 2 and two zeros make 24. Appending detaches `data` from `bytes`,
        // so `raw` below still holds the message as it came, without the padding.
        data.append(QByteArray(4 - data.size() % 4, '\0'));
        // The append may have moved the storage, and lo_get_path() below reads through this
        // pointer too.
        readable = data.data();
        m = lo_message_deserialise(readable, size_t(data.size()), &result);
    }
    if (!m)
        return false;
    out->address = t_lastAddress.text(lo_get_path(readable, ssize_t(data.size())), true);
    out->raw = bytes;
    // liblo gives the tags without the leading ',', so types[i] and argv[i] belong to the same
    // argument.
    const char* types = lo_message_get_types(m);
    out->typeTags = t_lastTypes.text(types, false);
    lo_arg** argv = lo_message_get_argv(m);
    const int argc = lo_message_get_argc(m);
    out->args.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        switch (types[i]) {
        case 'i': out->args << QVariant(int(argValue<int32_t>(argv[i]))); break;
        case 'f': out->args << QVariant(float(argValue<float>(argv[i]))); break;
        case 'd': out->args << QVariant(double(argValue<double>(argv[i]))); break;
        case 'h': out->args << QVariant(qint64(argValue<int64_t>(argv[i]))); break;
        // 'T', 'F' and 'N' have their whole value in the tag and no bytes behind it, so argv[i] is
        // not read for them.
        case 'T': out->args << QVariant(true); break;
        case 'F': out->args << QVariant(false); break;
        case 's':
        case 'S': out->args << QVariant(QString::fromUtf8(argText(argv[i]))); break;
        case 'b': {
            const int size = lo_blob_datasize(reinterpret_cast<lo_blob>(argv[i]));
            const char* p = static_cast<const char*>(lo_blob_dataptr(reinterpret_cast<lo_blob>(argv[i])));
            // Copied, as the blob's bytes live inside `m`, which is freed below.
            out->args << QVariant(QByteArray(p, size));
            break;
        }
        case 'N': out->args << QVariant(); break;
        // A tag without a case becomes a text, 'c' for example "<c>", so that args keeps one entry
        // for each tag.
        default: out->args << QVariant(QStringLiteral("<%1>").arg(QLatin1Char(types[i]))); break;
        }
    }
    lo_message_free(m);
    return true;
}

// Appends the messages of a packet in order, calling itself for each element of a bundle. On
// failure the messages read before the bad element stay in `out`.
bool decodePacket(const QByteArray& packet, bool inBundle, QList<SimMessage>* out, int depth)
{
    if (packet.startsWith(kBundleTag)) {
        // The outermost packet has depth 0, so bundles are read down to depth 8, nine levels, and
        // one below that fails; this bounds the recursion. The 16 bytes are the tag and the time
        // tag, and the time tag is not evaluated.
        if (depth > 8 || packet.size() < 16)
            return false;
        qsizetype pos = 16;
        // A bundle with one 20-byte message is 40 bytes: pos goes from 16 past the size to 20,
        // then past the message to 40, and the loop ends. A bundle of just 16 bytes is valid and
        // holds no message.
        while (pos < packet.size()) {
            if (packet.size() - pos < 4)
                return false;
            const qint32 size = qFromBigEndian<qint32>(packet.constData() + pos);
            pos += 4;
            // Compared with what is left instead of adding to pos, so a huge size cannot overflow;
            // a negative one is refused before it reaches mid().
            if (size < 0 || size > packet.size() - pos)
                return false;
            if (!decodePacket(packet.mid(pos, size), true, out, depth + 1))
                return false;
            pos += size;
        }
        return true;
    }
    SimMessage m;
    m.inBundle = inBundle;
    if (!decodeMessage(packet, &m))
        return false;
    out->append(std::move(m));
    return true;
}

} // namespace

namespace {

// The message's bytes into `bytes`, whose storage is kept when it is large
// enough; empty when liblo cannot carry an argument.
void encodeInto(const QString& address, const QVariantList& args, QByteArray& bytes)
{
    // Emptied first, so the early return below leaves the empty result that callers take as
    // failure.
    bytes.resize(0);
    lo_message m = lo_message_new();
    for (const QVariant& v : args) {
        if (!addArg(m, v)) {
            lo_message_free(m);
            return;
        }
    }
    // The address of the last answer is mostly this one's.
    thread_local QString lastAddress;
    // Being empty also means that nothing is remembered yet, so the first call fills both.
    thread_local QByteArray lastPath;
    if (lastPath.isEmpty() || address != lastAddress) {
        lastAddress = address;
        lastPath = address.toUtf8();
    }
    const QByteArray path = lastPath;
    // Written in place, not into liblo's buffer and copied.
    bytes.resize(qsizetype(lo_message_length(m, path.constData())));
    // Goes in as the room available; liblo returns null instead of writing past it.
    size_t size = size_t(bytes.size());
    if (!lo_message_serialise(m, path.constData(), bytes.data(), &size))
        bytes.resize(0);
    lo_message_free(m);
}

} // namespace

QByteArray encodeWithLiblo(const QString& address, const QVariantList& args)
{
    QByteArray bytes;
    encodeInto(address, args, bytes);
    return bytes;
}

// Elements are written just as given, without padding, and may themselves be bundles. An empty
// list gives a 16-byte bundle, which decodeWithLiblo() accepts.
QByteArray bundleOf(const QList<QByteArray>& messages)
{
    QByteArray out = kBundleTag;
    // The time tag is a 64-bit big-endian number, here 1.
    char tag[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    out.append(tag, 8);
    for (const QByteArray& msg : messages) {
        char size[4];
        // Each element follows its length in big-endian order: a 20-byte message is preceded by 00
        // 00 00 14.
        qToBigEndian<qint32>(qint32(msg.size()), size);
        out.append(size, 4);
        out.append(msg);
    }
    return out;
}

// `out` is appended to, not cleared, and may have grown even when this returns false.
bool decodeWithLiblo(const QByteArray& packet, QList<SimMessage>* out)
{
    return decodePacket(packet, false, out, 0);
}

namespace {

QHostAddress addressOf(const sockaddr_storage& name)
{
    if (name.ss_family == AF_INET6)
        return QHostAddress(reinterpret_cast<const sockaddr_in6&>(name).sin6_addr.s6_addr);
    if (name.ss_family == AF_INET)
        return QHostAddress(qFromBigEndian(reinterpret_cast<const sockaddr_in&>(name).sin_addr.s_addr));
    return QHostAddress();
}

quint16 portOf(const sockaddr_storage& name)
{
    return qFromBigEndian(name.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(name).sin6_port
                                                     : reinterpret_cast<const sockaddr_in&>(name).sin_port);
}

// `to` as a QUdpSocket of `family` sends to it: an IPv4 address from an
// IPv6 socket as its mapped form; 0 for one it cannot reach.
socklen_t socketAddress(int family, const QHostAddress& to, quint16 port, sockaddr_storage* out)
{
    *out = sockaddr_storage{};
    if (family == AF_INET6) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(out);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = qToBigEndian(port);
        const Q_IPV6ADDR bytes = to.toIPv6Address();
        std::memcpy(&a6->sin6_addr, &bytes, sizeof(bytes));
        return sizeof(sockaddr_in6);
    }
    // Only the protocol is asked, so a mapped IPv6 address is refused here as well.
    if (to.protocol() != QAbstractSocket::IPv4Protocol)
        return 0;
    auto* a4 = reinterpret_cast<sockaddr_in*>(out);
    a4->sin_family = AF_INET;
    a4->sin_port = qToBigEndian(port);
    a4->sin_addr.s_addr = qToBigEndian(to.toIPv4Address());
    return sizeof(sockaddr_in);
}

} // namespace

// Datagrams read with one system call; a batch that comes back short found
// the socket empty, so no read is made only to find that out.
struct DeviceSim::Batch {
    static constexpr int kSize = 4;
    // Four slots of 65536 bytes, 256 KiB in all, left uninitialised since only the bytes received
    // are read.
    std::unique_ptr<char[]> storage{new char[size_t(kSize) * size_t(kLargestDatagram)]};
    std::array<iovec, kSize> vectors{};
    std::array<sockaddr_storage, kSize> names{};
    std::array<mmsghdr, kSize> headers{};
    // The sender is mostly the one before; its address is made once.
    sockaddr_storage lastName{};
    QHostAddress lastSender;

    // The headers point into this object's own arrays, so it must stay where it was made;
    // DeviceSim holds it by pointer.
    Batch()
    {
        for (int i = 0; i < kSize; ++i) {
            vectors[size_t(i)] = iovec{storage.get() + size_t(i) * size_t(kLargestDatagram), size_t(kLargestDatagram)};
            msghdr& h = headers[size_t(i)].msg_hdr;
            h = msghdr{};
            h.msg_iov = &vectors[size_t(i)];
            h.msg_iovlen = 1;
            h.msg_name = &names[size_t(i)];
        }
    }

    // The datagrams waiting, at most kSize; 0 when none is.
    int read(int fd)
    {
        // The kernel overwrites both fields with what it found, so they must be set again before
        // each read.
        for (mmsghdr& header : headers) {
            header.msg_hdr.msg_namelen = sizeof(sockaddr_storage);
            header.msg_hdr.msg_flags = 0;
        }
        int received = 0;
        do {
            received = ::recvmmsg(fd, headers.data(), kSize, MSG_DONTWAIT, nullptr);
        } while (received < 0 && errno == EINTR);
        // An error, "nothing waiting" included, counts as no datagrams.
        return std::max(received, 0);
    }

    // `slot` must be below the count of the latest read(). The comparison covers the port too, so
    // the same host on another port has its address made again, with an equal result.
    QHostAddress sender(int slot)
    {
        const sockaddr_storage& name = names[size_t(slot)];
        const socklen_t length = headers[size_t(slot)].msg_hdr.msg_namelen;
        if (std::memcmp(&name, &lastName, std::min<size_t>(length, sizeof(name))) != 0 || lastSender.isNull()) {
            lastName = sockaddr_storage{};
            std::memcpy(&lastName, &name, std::min<size_t>(length, sizeof(name)));
            lastSender = addressOf(name);
        }
        return lastSender;
    }
};

DeviceSim::DeviceSim(QObject* parent)
    : QObject(parent)
{
    // Started with the object and not in start(), so a message's atMs counts from construction.
    m_clock.start();
}

DeviceSim::~DeviceSim()
{
    closeSocket();
}

void DeviceSim::closeSocket()
{
    // The notifier goes before the descriptor is closed, so it never watches a number that is
    // closed or has been given to another file.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_port = 0;
    m_boundAddress = QHostAddress();
}

bool DeviceSim::hasPendingDatagrams() const
{
    if (m_fd < 0)
        return false;
    char byte = 0;
    ssize_t peeked = 0;
    do {
        // Peeking leaves the datagram in the queue for onReadyRead(). An empty datagram gives 0
        // and counts as pending, hence the >= below; with none waiting the result is -1.
        peeked = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (peeked < 0 && errno == EINTR);
    return peeked >= 0;
}

// Read by answer() when an answer is due, and only used while a delay is set; timers already
// running keep the clock they were made from.
void DeviceSim::setDelayClock(std::shared_ptr<velto::NetworkClock> clock)
{
    m_delayClock = std::move(clock);
}

bool DeviceSim::start(quint16 port, const QHostAddress& address)
{
    if (m_fd >= 0)
        return false;
    // Bound as a QUdpSocket binds: "any" on both families, an IPv6 address
    // on IPv6 only, broadcasts allowed, no address reuse.
    const bool dual = address == QHostAddress(QHostAddress::Any);
    // "Any" takes an IPv6 socket, which serves IPv4 as well once IPV6_V6ONLY is off; that option
    // has to be set before the bind.
    const bool v6 = dual || address.protocol() == QAbstractSocket::IPv6Protocol;
    if (!v6 && address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const int family = v6 ? AF_INET6 : AF_INET;
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    const int v6only = dual ? 0 : 1;
    if (v6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof(v6only));
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    sockaddr_storage name {};
    const socklen_t length = socketAddress(family, dual ? QHostAddress(QHostAddress::AnyIPv6) : address, port, &name);
    if (length == 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&name), length) != 0) {
        ::close(fd);
        return false;
    }
    // Asks for the name actually bound, as port 0 lets the system choose one.
    sockaddr_storage bound {};
    socklen_t boundLength = sizeof(bound);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        ::close(fd);
        return false;
    }
    // Members are set only when everything has succeeded, so a failed start leaves the simulator
    // closed and start() can be called again.
    m_fd = fd;
    m_family = family;
    m_port = portOf(bound);
    // The socket's own name would be "::" here; the caller gets back the "any" it asked for.
    m_boundAddress = dual ? QHostAddress(QHostAddress::Any) : addressOf(bound);
    // Fires from the event loop of this object's thread, so nothing is received while that loop
    // does not run.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DeviceSim::onReadyRead);
    return true;
}

quint16 DeviceSim::port() const { return m_port; }
QHostAddress DeviceSim::address() const { return m_boundAddress; }

// Not to be called from inside a handler: handle() is then walking m_handlers, and adding to it
// would invalidate that walk.
void DeviceSim::addHandler(const QString& prefix, Handler handler)
{
    m_handlers.emplace_back(prefix, std::move(handler));
    // Longest first, so "/a/b" is tried before "/a"; the stable sort leaves prefixes of equal
    // length in the order they were added.
    std::stable_sort(m_handlers.begin(), m_handlers.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

// Does nothing when the socket is closed or the target cannot be reached from its family.
void DeviceSim::sendRaw(const QHostAddress& to, quint16 port, const QByteArray& datagram)
{
    if (m_fd < 0)
        return;
    sockaddr_storage target {};
    const socklen_t length = socketAddress(m_family, to, port, &target);
    if (length == 0)
        return;
    ssize_t sent = 0;
    do {
        sent = ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
                        reinterpret_cast<const sockaddr*>(&target), length);
    } while (sent < 0 && errno == EINTR);
}

void DeviceSim::sendTo(const QHostAddress& to, quint16 port, const QString& address, const QVariantList& args)
{
    // Into storage kept for the next: the flash is read by thousands of
    // requests, each answered here. A send nested in this one (a handler
    // reached from the socket) writes its own.
    QByteArray bytes = std::move(m_sendBuffer);
    encodeInto(address, args, bytes);
    // Empty means that an argument could not be encoded; then nothing is sent.
    if (!bytes.isEmpty())
        sendRaw(to, port, bytes);
    // Handed back with whatever room it has grown to, for the next send to reuse.
    m_sendBuffer = std::move(bytes);
}

void DeviceSim::reply(const SimMessage& request, const QString& address, const QVariantList& args)
{
    // An answer that goes at once needs no copy of itself to send later:
    // the flash is read by thousands of requests, each answered here.
    if (m_delayMs <= 0) {
        // The same tests in the same order as in answer(), so a seed gives the same losses with
        // and without a delay. Change both together.
        if (!m_silent && !(m_answerDropShare > 0 && m_random.generateDouble() < m_answerDropShare))
            sendTo(request.from, request.fromPort, address, args);
        return;
    }
    // Copied, as the request may be gone by the time the delay is over.
    const QHostAddress to = request.from;
    const quint16 port = request.fromPort;
    answer([this, to, port, address, args] { sendTo(to, port, address, args); });
}

// Goes straight to sendTo(), so silence, answer losses and delay do not touch it. Does nothing
// until a datagram has arrived.
void DeviceSim::push(const QString& address, const QVariantList& args)
{
    if (m_peerPort)
        sendTo(m_peer, m_peerPort, address, args);
}

// Matches the whole address, not a prefix, and finds nothing that came while recording was off.
QList<SimMessage> DeviceSim::receivedOn(const QString& address) const
{
    QList<SimMessage> out;
    for (const auto& m : m_received)
        if (m.address == address)
            out << m;
    return out;
}

// Forgets the record only: held values, handlers and the peer stay.
void DeviceSim::clearReceived()
{
    m_received.clear();
    m_rawDatagrams.clear();
    m_datagrams = 0;
}

void DeviceSim::answer(const std::function<void()>& send)
{
    if (m_silent)
        return;
    // generateDouble() lies in 0 up to but not including 1, so a share of 1 loses every answer.
    // With a share of 0 no number is drawn, and the random sequence shared with the incoming
    // losses does not advance.
    if (m_answerDropShare > 0 && m_random.generateDouble() < m_answerDropShare)
        return;
    if (m_delayMs > 0 && m_delayClock) {
        // Answers already sent leave their timers behind; none is running.
        std::erase_if(m_delayed, [](const auto& t) { return !t->isActive(); });
        // The timer must be kept here until it fires, as the unique_ptr is what owns it.
        m_delayed.push_back(m_delayClock->createTimer(send));
        m_delayed.back()->start(std::chrono::milliseconds(m_delayMs), false);
    } else if (m_delayMs > 0) {
        // `this` as context cancels the answer if the simulator is destroyed first.
        QTimer::singleShot(m_delayMs, this, send);
    } else {
        send();
    }
}

void DeviceSim::onReadyRead()
{
    if (!m_batch)
        m_batch = std::make_unique<Batch>();
    for (;;) {
        const int fd = m_fd;
        if (fd < 0)
            return;
        const int count = m_batch->read(fd);
        // Out of the shared storage before any is handled: a handler may
        // run a loop that reads again.
        std::array<QByteArray, Batch::kSize> data;
        // Made only for what came: an address made empty allocates.
        std::array<std::optional<QHostAddress>, Batch::kSize> from;
        std::array<quint16, Batch::kSize> fromPort {};
        for (int i = 0; i < count; ++i) {
            const auto slot = size_t(i);
            data[slot] = QByteArray(static_cast<const char*>(m_batch->vectors[slot].iov_base),
                                    qsizetype(m_batch->headers[slot].msg_len));
            from[slot].emplace(m_batch->sender(i));
            fromPort[slot] = portOf(m_batch->names[slot]);
        }
        // If a handler runs a nested loop, what that loop reads is handled before the rest of this
        // batch.
        for (int i = 0; i < count; ++i)
            take(data[size_t(i)], *from[size_t(i)], fromPort[size_t(i)]);
        // Nine waiting datagrams take three reads, of 4, 4 and 1. Eight also take three, as only
        // the empty third read shows that the socket is drained.
        if (count < Batch::kSize)
            return;
    }
}

void DeviceSim::take(const QByteArray& data, const QHostAddress& from, quint16 fromPort)
{
    // A lost datagram leaves no trace: it is not counted, recorded or signalled and does not
    // change the peer. A bundle is lost as a whole.
    if (m_dropShare > 0 && m_random.generateDouble() < m_dropShare)
        return;
    // Counts datagrams, not messages, whether or not they are recorded or readable.
    ++m_datagrams;
    if (m_recording)
        m_rawDatagrams << data;
    emit datagramReceived(data);
    // Set before decoding, so even an unreadable datagram makes its sender the peer, and a handler
    // can push() to whoever it is serving.
    m_peer = from;
    m_peerPort = fromPort;
    // Every message of a datagram arrived at once, however long the
    // handling of the ones before it takes.
    const qint64 arrivedMs = m_clock.elapsed();
    // Recorded first, signalled next and answered last, so a slot finds the message in received()
    // before its answer is out.
    const auto take = [&](SimMessage& m) {
        m.from = from;
        m.fromPort = fromPort;
        m.atMs = arrivedMs;
        if (m_recording)
            m_received << m;
        if (m_verbose)
            std::fprintf(stderr, "velto-sim: %s ,%s\n", qPrintable(m.address), qPrintable(m.typeTags));
        emit messageReceived(m);
        handle(m);
    };
    // A lone message, as every flash request is, needs no list; it is made
    // with its sender, as an address made empty allocates.
    SimMessage single{QString(), QString(), QVariantList(), QByteArray(), false, from, fromPort, 0};
    QList<SimMessage> messages;
    const bool bundle = data.startsWith(kBundleTag);
    // A bundle with one bad element is dropped whole: `messages` may already hold some, but the
    // return below comes before any is handled.
    if (bundle ? !decodeWithLiblo(data, &messages) : !decodeMessage(data, &single)) {
        if (m_verbose)
            std::fprintf(stderr, "velto-sim: unreadable datagram of %d bytes\n", int(data.size()));
        return;
    }
    if (!bundle)
        take(single);
    // Walked only when something is in it: a writable begin() on an
    // empty list allocates.
    for (qsizetype i = 0; i < messages.size(); ++i)
        take(messages[i]);
}

// The order decides: the marker comes before handlers, and handlers before the built-in rules, so
// a handler can take over even "/sync".
void DeviceSim::handle(const SimMessage& m)
{
    if (m.address == kAnsweredMarker) {
        reply(m, m.address, m.args);
        return;
    }
    // A handler that returns false passes the message on to the next matching prefix and finally
    // to the rules below.
    for (const auto& [prefix, handler] : m_handlers) {
        if (m.address.startsWith(prefix) && handler(*this, m))
            return;
    }
    // Ends here even with the acknowledgement turned off, so these addresses are never stored as
    // values.
    if (m.address == QLatin1String("/sync") || m.address == QLatin1String("/ack")) {
        if (m_answerAck)
            reply(m, QStringLiteral("/ack"));
        return;
    }
    // No arguments means a question: "/x" is answered with the values held for "/x", and with
    // nothing when none are held.
    if (m.args.isEmpty()) {
        if (m_values.contains(m.address))
            reply(m, m.address, m_values.value(m.address));
        return;
    }
    // Stored before the echo and regardless of it, so a silent simulator still holds the new
    // value.
    m_values.insert(m.address, m.args);
    if (m_echoSets)
        reply(m, m.address, m.args);
}

// A failed bind raises nothing here; isBound() tells.
Stranger::Stranger(const QHostAddress& address, quint16 port)
{
    m_socket.bind(address, port);
}

// Sends nothing when an argument cannot be encoded. sendRaw() takes the bytes as they are, which
// need not be OSC.
void Stranger::send(const QHostAddress& to, quint16 port, const QString& address, const QVariantList& args)
{
    const QByteArray bytes = encodeWithLiblo(address, args);
    if (!bytes.isEmpty())
        sendRaw(to, port, bytes);
}

void Stranger::sendRaw(const QHostAddress& to, quint16 port, const QByteArray& datagram)
{
    m_socket.writeDatagram(datagram, to, port);
}

} // namespace velto::sim
