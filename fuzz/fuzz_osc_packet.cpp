// Any datagram the device link might receive: bundles are split one level,
// every element and plain message is decoded. Whatever decodes must encode
// again and decode once more, and nothing may read outside the input.
#include "app/formats/osc_bundle.h"
#include "app/formats/osc_codec.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool isAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

void handle(QByteArrayView bytes)
{
    const auto decoded = velto::decodeOscMessage(bytes);
    if (!decoded.ok()) {
        if (decoded.error().isEmpty())
            std::abort();
        return;
    }
    const velto::OscMessage& message = decoded.value();
    (void)velto::oscArgsText(message.args());
    const auto again = velto::OscMessage::build(message.address(), message.args());
    // Text goes out as low bytes and comes in as UTF-8, so only ASCII is
    // sure to survive the round trip; then the message must come back.
    bool ascii = isAscii(message.address());
    if (ascii && !again.ok())
        std::abort();
    for (const velto::OscArg& arg : message.args())
        ascii = ascii && (!arg.isString() || isAscii(arg.toString()));
    if (ascii && !velto::decodeOscMessage(again.value().bytes()).ok())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    if (velto::isOscBundle(datagram)) {
        for (QByteArrayView element : velto::splitOscBundle(datagram))
            handle(element);
    } else {
        handle(datagram);
    }
    return 0;
}
