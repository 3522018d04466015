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

QList<QByteArray> packOscBundles(const QList<OscMessage>& messages)
{
    QList<QByteArray> bundles;
    qsizetype running = kOscBundleHeaderSize;
    qsizetype first = 0;  // index of the current bundle's first message

    // Sizes are summed first, so each bundle is one allocation and copies.
    auto flush = [&](qsizetype end) {
        QByteArray bundle(running, Qt::Uninitialized);
        char* out = bundle.data();
        std::memcpy(out, kBundleHeader, kOscBundleHeaderSize);
        out += kOscBundleHeaderSize;
        for (qsizetype i = first; i < end; ++i) {
            const QByteArray& message = messages[i].bytes();
            qToBigEndian(static_cast<quint32>(message.size()), out);
            std::memcpy(out + 4, message.constData(), static_cast<size_t>(message.size()));
            out += 4 + message.size();
        }
        bundles.append(std::move(bundle));
    };

    for (qsizetype i = 0; i < messages.size(); ++i) {
        const qsizetype element = messages[i].bytes().size() + 4;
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
