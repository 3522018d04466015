/*
 * Packs encoded OSC messages into bundle datagrams and splits a received bundle back into its
 * elements. Packing is greedy and keeps the input order: a bundle is closed when the next message
 * would push it over kOscBundleLimit. Splitting returns views into the caller's buffer, which must
 * outlive them. Both directions share one layout, a fixed header and then a 4-byte big-endian size
 * before each element.
 */
#include "app/link/osc_bundle.h"

#include <QtEndian>

#include <cstring>

namespace velto {

namespace {

constexpr char kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

void appendHeader(QByteArray& out)
{
    // The eight bytes after the tag are the OSC time tag, where the value 1 means immediately.
    static constexpr char header[kOscBundleHeaderSize] = {
        '#', 'b', 'u', 'n', 'd', 'l', 'e', '\0', 0, 0, 0, 0, 0, 0, 0, 1};
    out.append(header, kOscBundleHeaderSize);
}

void appendElement(QByteArray& out, const QByteArray& message)
{
    char size[4];
    qToBigEndian(static_cast<quint32>(message.size()), size);
    out.append(size, 4);
    out.append(message);
}

} // namespace

bool isOscBundle(QByteArrayView datagram)
{
    return datagram.size() >= kOscBundleHeaderSize && std::memcmp(datagram.data(), kBundleTag, 8) == 0;
}

QList<QByteArray> packOscBundles(const QList<OscMessage>& messages)
{
    QList<QByteArray> bundles;
    QByteArray current;
    qsizetype running = kOscBundleHeaderSize;
    qsizetype first = 0;  // index of the current bundle's first message

    // Sizes are summed first so each bundle is allocated once.
    auto flush = [&](qsizetype end) {
        current.reserve(running);
        appendHeader(current);
        for (qsizetype i = first; i < end; ++i)
            appendElement(current, messages[i].bytes());
        bundles.append(std::move(current));
        current = QByteArray();
    };

    for (qsizetype i = 0; i < messages.size(); ++i) {
        const qsizetype element = messages[i].bytes().size() + 4;
        // With a 16-byte header, messages of 20 and 12 bytes bring the total to 16 + 24 + 16 = 56.
        // The i > first test gives a message that exceeds the limit by itself its own bundle, and
        // keeps an empty bundle from being flushed.
        if (i > first && running + element > kOscBundleLimit) {
            flush(i);
            first = i;
            running = kOscBundleHeaderSize;
        }
        running += element;
    }
    if (first < messages.size())
        flush(messages.size());
    return bundles;
}

QList<QByteArrayView> splitOscBundle(QByteArrayView datagram)
{
    QList<QByteArrayView> elements;
    if (!isOscBundle(datagram))
        return elements;
    const qsizetype size = datagram.size();
    qsizetype offset = kOscBundleHeaderSize;
    // A bad size ends the loop, but the elements found before it are still returned.
    while (size - offset >= 4) {
        const quint32 length = qFromBigEndian<quint32>(datagram.data() + offset);
        offset += 4;
        // Compared as unsigned so a size near 2^32 cannot wrap.
        if (length == 0 || length > static_cast<quint64>(size - offset))
            break;
        const QByteArrayView element = datagram.sliced(offset, length);
        offset += length;
        // A nested bundle is stepped over, not opened.
        if (isOscBundle(element))
            continue;
        elements.append(element);
    }
    return elements;
}

} // namespace velto
