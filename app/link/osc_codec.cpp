/*
 * Converts between OSC messages with typed arguments and their wire bytes. Building takes two
 * passes, one that validates and adds up the exact size and one that fills a buffer of that size,
 * so a change to the layout of an argument has to be made in both. Decoding moves a single offset
 * through the address, the type tags and then the arguments, and returns a failure at the first
 * thing it cannot read. Text is sent as the low byte of each UTF-16 unit but read as UTF-8, so the
 * two directions agree on ASCII.
 */
#include "app/link/osc_codec.h"

#include <QStringDecoder>
#include <QtEndian>

#include <bit>
#include <cstring>
#include <limits>

namespace velto {

namespace {

// Blob sizes are read back as signed 32-bit numbers, so nothing larger may be built.
constexpr qsizetype kMaxOscLength = std::numeric_limits<qint32>::max();

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
constexpr qsizetype align4(qsizetype n) { return (n + 3) & ~qsizetype(3); }

OscFailure fail(OscError reason, QString message) { return OscFailure{reason, std::move(message)}; }

// Applied to outgoing and incoming addresses alike, so both directions refuse the same bytes.
bool isForbiddenAddressByte(uchar c) { return c == '#' || c == '*' || c == ',' || c == '?' || c == 0; }

// Characters whose low byte is 0 would end the string early on the device and
// shift every argument after it, so a text is cut where the device would stop
// reading it.
qsizetype wireLength(const QString& text)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if ((units[i] & 0xFF) == 0)
            return i;
    }
    return n;
}

// Keeps only the low byte of each unit, so U+00E9 is written as E9. The caller passes a length
// already cut by wireLength or checked for zero bytes.
uchar* writeNarrow(uchar* out, const QString& text, qsizetype length)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < length; ++i)
        out[i] = static_cast<uchar>(units[i]);
    return out + length;
}

// Writes the string, its NUL and the zero padding.
uchar* writeOscString(uchar* out, const QString& text, qsizetype length)
{
    uchar* end = writeNarrow(out, text, length);
    // The + 1 guarantees a NUL even when the text fills its last group: 3 characters take 4 bytes,
    // 4 characters take 8.
    const qsizetype padded = align4(length + 1);
    std::memset(end, 0, padded - length);
    return out + padded;
}

uchar* writeU32(uchar* out, quint32 value)
{
    qToBigEndian(value, out);
    return out + 4;
}

qsizetype findNul(const uchar* data, qsizetype from, qsizetype size)
{
    // Padding can carry the offset past the end. Without this test the subtraction below would
    // turn into a huge unsigned length.
    if (from >= size)
        return -1;
    const void* hit = std::memchr(data + from, 0, static_cast<size_t>(size - from));
    return hit ? static_cast<const uchar*>(hit) - data : -1;
}

bool isAscii(const uchar* data, qsizetype length)
{
    // A byte outside ASCII has its top bit set, and OR-ing the bytes together keeps that bit.
    uchar any = 0;
    for (qsizetype i = 0; i < length; ++i)
        any |= data[i];
    return any < 0x80;
}

// Plain ASCII is copied straight; anything else goes through a strict UTF-8
// decoder so malformed input is reported instead of silently replaced.
bool decodeUtf8(const uchar* data, qsizetype length, QString* out)
{
    const char* chars = reinterpret_cast<const char*>(data);
    if (isAscii(data, length)) {
        *out = QString::fromLatin1(chars, length);
        return true;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // input. ConvertInitialBom keeps a leading byte order mark as part of the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *out = decoder.decode(QByteArrayView(chars, length));
    return !decoder.hasError();
}

QString tagText(uchar tag)
{
    if (tag >= 0x20 && tag < 0x7F)
        return QString(QChar(tag));
    // A tag that cannot be printed is shown in hex, for example 7 as \x07.
    return QStringLiteral("\\x%1").arg(tag, 2, 16, QLatin1Char('0'));
}

} // namespace

// The first pass does all the rejecting, so once the buffer is allocated the second pass has no
// failure path.
OscResult<OscMessage> OscMessage::build(const QString& address, const OscArgs& args)
{
    const qsizetype addressLength = address.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(address.constData());
    // Checked on the bytes that will be sent: a character such as U+0123
    // goes out as '#'.
    bool addressOk = addressLength > 0 && units[0] == u'/';
    for (qsizetype i = 1; addressOk && i < addressLength; ++i)
        addressOk = !isForbiddenAddressByte(static_cast<uchar>(units[i]));
    if (!addressOk)
        return fail(OscError::invalidAddress, QStringLiteral("Invalid address: ") + address);

    const qsizetype argCount = args.size();
    // The tag string is a comma, one tag per argument and a NUL, hence argCount + 2. For "/a/b"
    // with an integer and the string "abc" this gives 8 + 4, and the arguments add 4 + 4, making
    // 20 bytes.
    qsizetype size = align4(addressLength + 1) + align4(argCount + 2);
    for (qsizetype i = 0; i < argCount; ++i) {
        const OscArg& arg = args[i];
        switch (arg.kind()) {
        case OscArg::Kind::integer:
        case OscArg::Kind::real:
            size += 4;
            break;
        case OscArg::Kind::string:
            size += align4(wireLength(arg.toString()) + 1);
            break;
        case OscArg::Kind::blob: {
            const qsizetype length = arg.toBlob().size();
            // The margin of 8 covers the size field and up to 3 bytes of padding, so what this
            // blob adds still fits in 32 bits.
            if (length > kMaxOscLength - 8)
                return fail(OscError::tooLarge, QStringLiteral("Blob too large: %1 bytes").arg(length));
            // The device takes a trailing blob unpadded; one in the middle is
            // padded so the arguments after it stay on their 4-byte marks.
            size += 4 + (i + 1 < argCount ? align4(length) : length);
            break;
        }
        // Adds no argument bytes; on decoding, the tag T or F alone carries the value.
        case OscArg::Kind::boolean:
            break;
        case OscArg::Kind::null:
            return fail(OscError::unsupportedType, QStringLiteral("Unsupported codec type: ") + arg.kindName());
        }
        if (size > kMaxOscLength)
            return fail(OscError::tooLarge, QStringLiteral("Message too large: %1 bytes").arg(size));
    }

    // The buffer starts uninitialized, so every byte has to be written below, padding included.
    QByteArray bytes(size, Qt::Uninitialized);
    uchar* out = reinterpret_cast<uchar*>(bytes.data());
    out = writeOscString(out, address, addressLength);

    uchar* tags = out;
    const qsizetype tagsPadded = align4(argCount + 2);
    std::memset(tags, 0, tagsPadded);
    tags[0] = ',';
    for (qsizetype i = 0; i < argCount; ++i)
        tags[i + 1] = static_cast<uchar>(args[i].typeTag());
    out += tagsPadded;

    for (qsizetype i = 0; i < argCount; ++i) {
        const OscArg& arg = args[i];
        switch (arg.kind()) {
        case OscArg::Kind::integer:
            // Going through unsigned keeps the low 32 bits, so -1 is sent as FF FF FF FF.
            out = writeU32(out, static_cast<quint32>(static_cast<quint64>(arg.toInt())));
            break;
        case OscArg::Kind::real:
            // Reals are narrowed to single precision, then sent as their bit pattern: 1.0 becomes
            // 3F 80 00 00.
            out = writeU32(out, std::bit_cast<quint32>(static_cast<float>(arg.toReal())));
            break;
        case OscArg::Kind::string: {
            const QString& text = arg.toString();
            out = writeOscString(out, text, wireLength(text));
            break;
        }
        case OscArg::Kind::blob: {
            const QByteArray& blob = arg.toBlob();
            // The size field holds the length without padding, which is how the decoder knows
            // where the data ends.
            out = writeU32(out, static_cast<quint32>(blob.size()));
            if (!blob.isEmpty())
                std::memcpy(out, blob.constData(), static_cast<size_t>(blob.size()));
            out += blob.size();
            // Must match the condition in the size pass. A 5-byte blob gets 3 zero bytes here, or
            // none when it is the last argument.
            if (i + 1 < argCount) {
                const qsizetype pad = align4(blob.size()) - blob.size();
                std::memset(out, 0, static_cast<size_t>(pad));
                out += pad;
            }
            break;
        }
        case OscArg::Kind::boolean:
        case OscArg::Kind::null:
            break;
        }
    }
    // The message is given the caller's arguments unchanged; cut strings and narrowed reals exist
    // only in the bytes.
    return OscMessage(address, args, std::move(bytes));
}

// Bytes left over after the last tagged argument are ignored, and the returned message is given an
// empty byte array instead of a copy of the input.
OscResult<OscMessage> decodeOscMessage(QByteArrayView bytes)
{
    const uchar* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();

    const qsizetype addressEnd = findNul(data, 0, size);
    if (addressEnd < 0)
        return fail(OscError::unterminatedString, QStringLiteral("Unterminated address string"));
    bool addressOk = addressEnd > 0 && data[0] == '/';
    for (qsizetype i = 1; addressOk && i < addressEnd; ++i)
        addressOk = !isForbiddenAddressByte(data[i]);
    QString address;
    // Decoded before addressOk is acted on, because the error text quotes the address. An address
    // that is both invalid and malformed is therefore reported as invalid.
    const bool addressUtf8 = decodeUtf8(data, addressEnd, &address);
    if (!addressOk) {
        // The strict decoder failed, so the lenient one supplies readable text with replacement
        // characters.
        if (!addressUtf8)
            address = QString::fromUtf8(reinterpret_cast<const char*>(data), addressEnd);
        return fail(OscError::invalidAddress, QStringLiteral("Invalid address: ") + address);
    }
    if (!addressUtf8)
        return fail(OscError::malformedUtf8, QStringLiteral("Malformed UTF-8 in address"));

    qsizetype offset = align4(addressEnd + 1);
    // The bounds test has to come first: a message that ends right after its address has no byte
    // at offset.
    if (offset >= size || data[offset] != ',')
        return fail(OscError::missingTypeTags, QStringLiteral("Missing type tag string"));
    const qsizetype tagsStart = offset + 1;
    const qsizetype tagsEnd = findNul(data, tagsStart, size);
    if (tagsEnd < 0)
        return fail(OscError::unterminatedString,
            QStringLiteral("Unterminated type tag string at offset %1").arg(offset));
    offset = align4(tagsEnd + 1);

    // From here every read compares the bytes it needs with size - offset;
    // offset may already lie past the end after padding, which makes that
    // difference negative and fails the check.
    auto truncated = [&](uchar tag, qsizetype need) {
        return fail(OscError::truncatedArgument,
            QStringLiteral("Argument '%1' at offset %2 needs %3 bytes, message has %4")
                .arg(tagText(tag)).arg(offset).arg(need).arg(size));
    };

    OscArgs args;
    args.reserve(tagsEnd - tagsStart);
    for (qsizetype t = tagsStart; t < tagsEnd; ++t) {
        const uchar tag = data[t];
        switch (tag) {
        case 'i':
            if (size - offset < 4)
                return truncated(tag, 4);
            args.append(OscArg(qFromBigEndian<qint32>(data + offset)));
            offset += 4;
            break;
        case 'f':
            if (size - offset < 4)
                return truncated(tag, 4);
            args.append(OscArg(std::bit_cast<float>(qFromBigEndian<quint32>(data + offset))));
            offset += 4;
            break;
        case 'd':
            if (size - offset < 8)
                return truncated(tag, 8);
            args.append(OscArg(std::bit_cast<double>(qFromBigEndian<quint64>(data + offset))));
            offset += 8;
            break;
        case 's': {
            // Returns -1 as well when padding has already moved offset past the end.
            const qsizetype end = findNul(data, offset, size);
            if (end < 0)
                return fail(OscError::unterminatedString,
                    QStringLiteral("Unterminated string at offset %1").arg(offset));
            QString text;
            if (!decodeUtf8(data + offset, end - offset, &text))
                return fail(OscError::malformedUtf8,
                    QStringLiteral("Malformed UTF-8 in string at offset %1").arg(offset));
            args.append(OscArg(std::move(text)));
            offset = align4(end + 1);
            break;
        }
        case 'b': {
            if (size - offset < 4)
                return truncated(tag, 4);
            const qint32 length = qFromBigEndian<qint32>(data + offset);
            if (length < 0)
                return fail(OscError::negativeBlobSize,
                    QStringLiteral("Blob size %1 at offset %2 is negative").arg(length).arg(offset));
            // Subtracting from size avoids adding an unchecked length to offset.
            if (size - offset - 4 < length)
                return fail(OscError::blobPastEnd,
                    QStringLiteral("Blob of %1 bytes at offset %2 runs past the end (message has %3 bytes)")
                        .arg(length).arg(offset).arg(size));
            args.append(OscArg(QByteArray(reinterpret_cast<const char*>(data + offset + 4), length)));
            // Padding missing after a final blob is accepted, which matches what build sends. With
            // the size field at offset 12 and 5 bytes of data, the data ends at 21 and offset
            // becomes 24; a 21-byte message still decodes if no later argument needs bytes.
            offset = align4(offset + 4 + length);
            break;
        }
        case 'T':
            args.append(OscArg(true));
            break;
        case 'F':
            args.append(OscArg(false));
            break;
        // Decoding has to stop here, since the size of an unknown argument is not known and the
        // ones after it cannot be located.
        default:
            return fail(OscError::unsupportedTypeTag, QStringLiteral("Unsupported codec typeTag: ") + tagText(tag));
        }
    }
    return OscMessage(std::move(address), std::move(args), QByteArray());
}

} // namespace velto
