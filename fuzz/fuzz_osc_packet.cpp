// Any datagram the device link might receive: bundles are split one level,
// every element and plain message is decoded. Whatever decodes must encode
// again and decode once more, and nothing may read outside the input.
#include "app/formats/osc_bundle.h"
#include "app/formats/osc_codec.h"

#include <QStringDecoder>

#include <cmath>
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

// The view the link reads in place: it must agree with the decoded copy,
// its strings must be what the strict decoder takes, and each argument it
// hands out must lie inside the input.
// Equal values, where a NaN equals a NaN: the device may send one.
bool same(const velto::OscArg& a, const velto::OscArg& b)
{
    if (a.isReal() && b.isReal() && std::isnan(a.toReal()) && std::isnan(b.toReal()))
        return true;
    return a == b;
}

void checkView(QByteArrayView bytes, const velto::OscResult<velto::OscMessage>& decoded)
{
    const auto view = velto::OscMessageView::parse(bytes);
    if (view.ok() != decoded.ok())
        std::abort();
    if (!view.ok()) {
        if (view.reason() != decoded.reason() || view.error() != decoded.error())
            std::abort();
        return;
    }
    const char* end = bytes.data() + bytes.size();
    QStringDecoder strict(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    if (strict.decode(view.value().addressBytes()) != decoded.value().address() || strict.hasError())
        std::abort();
    qsizetype i = 0;
    for (const velto::OscArgView arg : view.value()) {
        if (i >= decoded.value().args().size() || !same(arg.toArg(), decoded.value().args()[i]))
            std::abort();
        const QByteArrayView inPlace = arg.kind() == velto::OscArg::Kind::string ? arg.text() : arg.blob();
        if (!inPlace.isEmpty() && (inPlace.data() < bytes.data() || inPlace.data() + inPlace.size() > end))
            std::abort();
        if (arg.kind() == velto::OscArg::Kind::string) {
            QStringDecoder check(QStringDecoder::Utf8,
                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            const QString text = check.decode(arg.text());
            if (check.hasError() || text != arg.toArg().toString())
                std::abort();
        }
        ++i;
    }
    if (i != decoded.value().args().size())
        std::abort();
}

void handle(QByteArrayView bytes)
{
    const auto decoded = velto::decodeOscMessage(bytes);
    checkView(bytes, decoded);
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
    // Written straight into a bundle, it is the same bytes as built.
    if (again.ok()) {
        QByteArray buffer;
        QByteArray bundle;
        velto::OscBundleWriter writer(buffer, [&bundle](QByteArrayView b) { bundle = b.toByteArray(); });
        if (!writer.add(message.address(), message.args()).ok())
            std::abort();
        writer.finish();
        if (bundle != velto::packOscBundles({again.value()}).value(0))
            std::abort();
    }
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
