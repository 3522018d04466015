/*
 * Packs encoded messages into bundles inside one reused buffer, and splits a received bundle into
 * views of its elements. Both add() overloads write the element behind the current bundle, leaving
 * 4 bytes for its length, and place() then keeps it there or sends the bundle off and moves the
 * element to the front. The last bundle goes out only through finish(); the destructor does not
 * send it.
 */
#include "app/formats/osc_bundle.h"

#include <QtEndian>

#include <cstring>

namespace velto {

namespace {

constexpr char kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

constexpr char kBundleHeader[kOscBundleHeaderSize] = {
    '#', 'b', 'u', 'n', 'd', 'l', 'e', '\0', 0, 0, 0, 0, 0, 0, 0, 1};

} // namespace

bool isOscBundle(QByteArrayView datagram)
{
    return datagram.size() >= kOscBundleHeaderSize && std::memcmp(datagram.data(), kBundleTag, 8) == 0;
}

OscBundleWriter::OscBundleWriter(QByteArray& buffer, Sink sink)
    : m_buffer(buffer)
    , m_sink(std::move(sink))
{
    // The header is written just once: elements are placed after byte 16, so each later bundle
    // finds it still there. The buffer is held by reference and must outlive the writer.
    m_buffer.resize(kOscBundleHeaderSize);
    std::memcpy(m_buffer.data(), kBundleHeader, kOscBundleHeaderSize);
}

OscResult<qsizetype> OscBundleWriter::add(const QString& address, const OscArgs& args)
{
    OscResult<qsizetype> written = encodeOscMessage(address, args, m_buffer, m_used + 4);
    if (!written) {
        // The failed encode left the buffer at its length slot.
        m_buffer.resize(m_used);
        return written;
    }
    place(written.value());
    return written;
}

void OscBundleWriter::add(QByteArrayView message)
{
    m_buffer.resize(m_used + 4 + message.size());
    if (!message.isEmpty())
        std::memcpy(m_buffer.data() + m_used + 4, message.data(), static_cast<size_t>(message.size()));
    place(message.size());
}

void OscBundleWriter::place(qsizetype length)
{
    char* base = m_buffer.data();
    // With 1000 bytes used, a 400-byte message would make 1404, so the 1000 go out and the message
    // starts a new bundle of 420. The test on m_elements lets an oversized message stay when it is
    // the first.
    if (m_elements > 0 && m_used + 4 + length > kOscBundleLimit) {
        m_sink(QByteArrayView(base, m_used));
        // The sink may not keep the view, so the element can move down.
        std::memmove(base + kOscBundleHeaderSize + 4, base + m_used + 4, static_cast<size_t>(length));
        m_used = kOscBundleHeaderSize;
        m_elements = 0;
        // This only shrinks the buffer, so it has to follow the move; before it, the element's
        // tail could be cut off.
        m_buffer.resize(m_used + 4 + length);
        base = m_buffer.data();
    }
    qToBigEndian(static_cast<quint32>(length), base + m_used);
    m_used += 4 + length;
    ++m_elements;
}

// Leaves the writer ready for another bundle; a second call in a row sends nothing.
void OscBundleWriter::finish()
{
    if (m_elements > 0)
        m_sink(QByteArrayView(m_buffer.constData(), m_used));
    m_used = kOscBundleHeaderSize;
    m_elements = 0;
    m_buffer.resize(m_used);
}

void packOscBundles(const QList<OscMessage>& messages, QByteArray& buffer, const OscBundleWriter::Sink& sink)
{
    OscBundleWriter writer(buffer, sink);
    for (const OscMessage& message : messages)
        writer.add(message.bytes());
    writer.finish();
}

QList<QByteArray> packOscBundles(const QList<OscMessage>& messages)
{
    QList<QByteArray> bundles;
    QByteArray buffer;
    // Each bundle is copied because the next one is built over the same bytes.
    packOscBundles(messages, buffer, [&bundles](QByteArrayView bundle) { bundles.append(bundle.toByteArray()); });
    return bundles;
}

QList<QByteArrayView> splitOscBundle(QByteArrayView datagram)
{
    QList<QByteArrayView> elements;
    if (!isOscBundle(datagram))
        return elements;
    // A bundle with a header and no elements gives an empty list, the same as a datagram that is
    // no bundle.
    const qsizetype size = datagram.size();
    qsizetype offset = kOscBundleHeaderSize;
    while (size - offset >= 4) {
        const quint32 length = qFromBigEndian<quint32>(datagram.data() + offset);
        offset += 4;
        // Compared as unsigned so a size near 2^32 cannot wrap.
        if (length == 0 || length > static_cast<quint64>(size - offset))
            break;
        const QByteArrayView element = datagram.sliced(offset, length);
        offset += length;
        if (isOscBundle(element))
            continue;
        elements.append(element);
    }
    return elements;
}

} // namespace velto
