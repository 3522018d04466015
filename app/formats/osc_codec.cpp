#include "app/formats/osc_codec.h"

#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velto {

namespace {

constexpr qsizetype kMaxOscLength = std::numeric_limits<qint32>::max();

constexpr qsizetype align4(qsizetype n) { return (n + 3) & ~qsizetype(3); }

OscFailure fail(OscError reason, QString message) { return OscFailure{reason, std::move(message)}; }

bool isForbiddenAddressByte(uchar c) { return c == '#' || c == '*' || c == ',' || c == '?' || c == 0; }

// Writes the low byte of each unit and stops at the first unit whose low byte
// is 0: the device stops reading a string there, so that is where it ends.
// Returns the length written. May write garbage up to n bytes; callers
// overwrite it with padding and what follows.
qsizetype narrowUntilZero(uchar* out, const QString& text)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i)), lowByte);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8)), lowByte);
        const __m128i bytes = _mm_packus_epi16(a, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero));
        if (zeros)
            return i + std::countr_zero(static_cast<unsigned>(zeros));
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<uchar>(units[i]);
        if (!c)
            return i;
        out[i] = c;
    }
    return n;
}

bool hasForbiddenAddressByte(const uchar* bytes, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('#')), _mm_cmpeq_epi8(v, _mm_set1_epi8('*'))),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8('?'))),
                         _mm_cmpeq_epi8(v, _mm_setzero_si128())));
        if (_mm_movemask_epi8(hits))
            return true;
    }
    if (i + 8 <= n) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('#')), _mm_cmpeq_epi8(v, _mm_set1_epi8('*'))),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8('?'))),
                         _mm_cmpeq_epi8(v, _mm_setzero_si128())));
        if (_mm_movemask_epi8(hits) & 0xFF)
            return true;
        i += 8;
    }
#endif
    for (; i < n; ++i) {
        if (isForbiddenAddressByte(bytes[i]))
            return true;
    }
    return false;
}

// Writes the string, cut at a zero low byte, then its NUL and zero padding.
// The last word is zeroed first, which pads an uncut string without a memset.
uchar* writeOscString(uchar* out, const QString& text)
{
    const qsizetype full = text.size();
    qToUnaligned<quint32>(0, out + align4(full + 1) - 4);
    const qsizetype length = narrowUntilZero(out, text);
    const qsizetype padded = align4(length + 1);
    if (length != full)
        std::memset(out + length, 0, static_cast<size_t>(padded - length));
    return out + padded;
}

uchar* writeU32(uchar* out, quint32 value)
{
    qToBigEndian(value, out);
    return out + 4;
}

// Widens ASCII into `out` and returns true; stops at the first byte of 0x80
// or above and returns false (what was written then is of no use).
bool widenAscii(const uchar* data, qsizetype length, char16_t* out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (_mm_movemask_epi8(v))
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
    if (i + 8 <= length) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + i));
        if (_mm_movemask_epi8(v) & 0xFF)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
        i += 8;
    }
#endif
    for (; i < length; ++i) {
        if (data[i] >= 0x80)
            return false;
        out[i] = data[i];
    }
    return true;
}

// Plain ASCII is widened straight; anything else goes through a strict UTF-8
// decoder so malformed input is reported instead of silently replaced.
bool decodeUtf8(const uchar* data, qsizetype length, QString* out)
{
    QString text(length, Qt::Uninitialized);
    if (widenAscii(data, length, reinterpret_cast<char16_t*>(text.data()))) {
        *out = std::move(text);
        return true;
    }
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *out = decoder.decode(QByteArrayView(reinterpret_cast<const char*>(data), length));
    return !decoder.hasError();
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF),
// the same input QStringDecoder takes without error; checked without
// decoding so a received string costs nothing until it is kept.
bool isUtf8(const uchar* s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
#if defined(__SSE2__)
        while (i + 16 <= n && !_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))))
            i += 16;
        if (i == n)
            break;
#endif
        const uchar c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        qsizetype follow = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (n - i - 1 < follow || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (qsizetype k = 2; k <= follow; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

// Where the NUL at or after `from` is (-1 when there is none), and whether
// the bytes before it are all ASCII and, for an address, whether one is
// forbidden there ('#', '*', ',' or '?'): one pass where the checks were
// three. Reads only inside [from, size).
struct NulScan {
    qsizetype end = -1;
    bool ascii = true;
    bool forbidden = false;
};

template <bool Address>
NulScan scanToNul(const uchar* data, qsizetype from, qsizetype size)
{
    qsizetype i = from;
    unsigned high = 0;
    unsigned bad = 0;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const unsigned zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
        unsigned highs = unsigned(_mm_movemask_epi8(v));
        unsigned hits = 0;
        if constexpr (Address) {
            hits = unsigned(_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('#')), _mm_cmpeq_epi8(v, _mm_set1_epi8('*'))),
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8('?'))))));
        }
        if (zeros) {
            const int at = std::countr_zero(zeros);
            const unsigned before = (1u << at) - 1;
            return {i + at, ((high | highs) & before) == 0 && high == 0, ((bad | hits) & before) != 0 || bad != 0};
        }
        high |= highs;
        bad |= hits;
    }
    // The rest as one more block that ends at the end and overlaps what
    // was scanned; the overlap is masked off.
    if (i < size && size - from >= 16) {
        const qsizetype start = size - 16;
        const unsigned fresh = 0xFFFFu << unsigned(i - start) & 0xFFFFu;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start));
        const unsigned zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) & fresh;
        const unsigned highs = unsigned(_mm_movemask_epi8(v)) & fresh;
        unsigned hits = 0;
        if constexpr (Address) {
            hits = unsigned(_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('#')), _mm_cmpeq_epi8(v, _mm_set1_epi8('*'))),
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8('?')))))) & fresh;
        }
        if (!zeros)
            return {-1, (high | highs) == 0, (bad | hits) != 0};
        const int at = std::countr_zero(zeros);
        const unsigned before = (1u << at) - 1;
        return {start + at, ((high | highs) & before) == 0 && high == 0, ((bad | hits) & before) != 0 || bad != 0};
    }
#endif
    for (; i < size; ++i) {
        const uchar c = data[i];
        if (!c)
            return {i, high == 0, bad != 0};
        high |= c & 0x80;
        if constexpr (Address)
            bad |= unsigned(isForbiddenAddressByte(c));
    }
    return {-1, high == 0, bad != 0};
}

// Device traffic repeats the same few hundred addresses, so a small
// direct-mapped table hands back the text decoded last time instead of
// allocating it again. Only ASCII addresses of bounded length are kept, so
// the table stays small whatever arrives.
class AddressCache {
public:
    QString find(const uchar* data, qsizetype length) const
    {
        if (length > kMaxLength)
            return {};
        const QString& hit = m_slots[slot(data, length)];
        if (hit.size() == length && QStringView(hit) == QLatin1StringView(reinterpret_cast<const char*>(data), length))
            return hit;
        return {};
    }

    void keep(const uchar* data, qsizetype length, const QString& text)
    {
        if (length <= kMaxLength && text.size() == length)
            m_slots[slot(data, length)] = text;
    }

private:
    static constexpr qsizetype kMaxLength = 128;
    static constexpr size_t kSlots = 512;

    static size_t slot(const uchar* data, qsizetype length)
    {
        return qHash(QByteArrayView(data, length)) & (kSlots - 1);
    }

    QString m_slots[kSlots];
};

thread_local AddressCache t_addressCache;

QString tagText(uchar tag)
{
    if (tag >= 0x20 && tag < 0x7F)
        return QString(QChar(tag));
    return QStringLiteral("\\x%1").arg(tag, 2, 16, QLatin1Char('0'));
}

} // namespace

namespace {

// The size a message takes with every text at full length, or why it
// cannot be encoded. A text cut at a zero low byte makes it shorter.
std::optional<OscFailure> measureMessage(const QString& address, const OscArgs& args, qsizetype* size)
{
    const qsizetype addressLength = address.size();
    if (addressLength == 0 || address.front() != u'/')
        return fail(OscError::invalidAddress, QStringLiteral("Invalid address: ") + address);
    const qsizetype argCount = args.size();
    qsizetype total = align4(addressLength + 1) + align4(argCount + 2);
    for (qsizetype i = 0; i < argCount; ++i) {
        const OscArg& arg = args[i];
        switch (arg.kind()) {
        case OscArg::Kind::integer:
        case OscArg::Kind::real:
            total += 4;
            break;
        case OscArg::Kind::string:
            total += align4(arg.toString().size() + 1);
            break;
        case OscArg::Kind::blob: {
            const qsizetype length = arg.toBlob().size();
            if (length > kMaxOscLength - 8)
                return fail(OscError::tooLarge, QStringLiteral("Blob too large: %1 bytes").arg(length));
            // The device takes a trailing blob unpadded; one in the middle is
            // padded so the arguments after it stay on their 4-byte marks.
            total += 4 + (i + 1 < argCount ? align4(length) : length);
            break;
        }
        case OscArg::Kind::boolean:
            break;
        case OscArg::Kind::null:
            return fail(OscError::unsupportedType, QStringLiteral("Unsupported codec type: ") + arg.kindName());
        }
        if (total > kMaxOscLength)
            return fail(OscError::tooLarge, QStringLiteral("Message too large: %1 bytes").arg(total));
    }
    *size = total;
    return std::nullopt;
}

// Writes a measured message at `begin` and returns its length, or -1 when
// the address is not valid on the wire.
qsizetype writeMessage(uchar* const begin, const QString& address, const OscArgs& args)
{
    const qsizetype addressLength = address.size();
    const qsizetype addressPadded = align4(addressLength + 1);
    qToUnaligned<quint32>(0, begin + addressPadded - 4);
    // Checked on the bytes that go out: a character such as U+0123 is sent
    // as '#', and one whose low byte is 0 would end the address early.
    if (narrowUntilZero(begin, address) != addressLength || hasForbiddenAddressByte(begin + 1, addressLength - 1))
        return -1;
    uchar* out = begin + addressPadded;

    const qsizetype argCount = args.size();
    const qsizetype tagsPadded = align4(argCount + 2);
    for (qsizetype w = 0; w < tagsPadded; w += 4)
        qToUnaligned<quint32>(0, out + w);
    out[0] = ',';
    for (qsizetype i = 0; i < argCount; ++i)
        out[i + 1] = static_cast<uchar>(args[i].typeTag());
    out += tagsPadded;

    for (qsizetype i = 0; i < argCount; ++i) {
        const OscArg& arg = args[i];
        switch (arg.kind()) {
        case OscArg::Kind::integer:
            out = writeU32(out, static_cast<quint32>(static_cast<quint64>(arg.toInt())));
            break;
        case OscArg::Kind::real:
            out = writeU32(out, std::bit_cast<quint32>(static_cast<float>(arg.toReal())));
            break;
        case OscArg::Kind::string:
            out = writeOscString(out, arg.toString());
            break;
        case OscArg::Kind::blob: {
            const QByteArray& blob = arg.toBlob();
            out = writeU32(out, static_cast<quint32>(blob.size()));
            if (!blob.isEmpty())
                std::memcpy(out, blob.constData(), static_cast<size_t>(blob.size()));
            out += blob.size();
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
    return out - begin;
}

} // namespace

OscResult<OscMessage> OscMessage::build(const QString& address, const OscArgs& args)
{
    qsizetype size = 0;
    if (auto failure = measureMessage(address, args, &size))
        return std::move(*failure);
    QByteArray bytes(size, Qt::Uninitialized);
    const qsizetype written = writeMessage(reinterpret_cast<uchar*>(bytes.data()), address, args);
    if (written < 0)
        return fail(OscError::invalidAddress, QStringLiteral("Invalid address: ") + address);
    if (written != size)
        bytes.resize(written);
    return OscMessage(address, args, std::move(bytes));
}

OscResult<qsizetype> encodeOscMessage(const QString& address, const OscArgs& args, QByteArray& out, qsizetype at)
{
    qsizetype size = 0;
    if (auto failure = measureMessage(address, args, &size))
        return std::move(*failure);
    if (at + size > kMaxOscLength)
        return fail(OscError::tooLarge, QStringLiteral("Message too large: %1 bytes").arg(size));
    out.resize(at + size);
    const qsizetype written = writeMessage(reinterpret_cast<uchar*>(out.data()) + at, address, args);
    if (written < 0) {
        if (at == 0)
            out.clear();
        else
            out.resize(at);
        return fail(OscError::invalidAddress, QStringLiteral("Invalid address: ") + address);
    }
    out.resize(at + written);
    return written;
}

OscArg::Kind OscArgView::kind() const
{
    switch (m_tag) {
    case 'i': return OscArg::Kind::integer;
    case 'f':
    case 'd': return OscArg::Kind::real;
    case 's': return OscArg::Kind::string;
    case 'b': return OscArg::Kind::blob;
    case 'T':
    case 'F': return OscArg::Kind::boolean;
    default: break;
    }
    return OscArg::Kind::null;
}

OscArg OscArgView::toArg() const
{
    switch (m_tag) {
    case 'i':
        return OscArg(toInt());
    case 'f':
        return OscArg(std::bit_cast<float>(qFromBigEndian<quint32>(m_data)));
    case 'd':
        return OscArg(toReal());
    case 's': {
        // Checked when the view was made, so this cannot fail.
        QString text;
        (void)decodeUtf8(m_data, m_length, &text);
        return OscArg(std::move(text));
    }
    case 'b':
        return OscArg(QByteArray(reinterpret_cast<const char*>(m_data + 4), m_length));
    case 'T':
        return OscArg(true);
    case 'F':
        return OscArg(false);
    default:
        break;
    }
    return OscArg();
}

qsizetype OscMessageView::Iterator::stringLength(const uchar* data, const uchar* end)
{
    return scanToNul<false>(data, 0, end - data).end;
}

QString OscMessageView::address() const
{
    QString hit = t_addressCache.find(m_data, m_addressLength);
    if (!hit.isNull())
        return hit;
    QString text;
    (void)decodeUtf8(m_data, m_addressLength, &text);
    t_addressCache.keep(m_data, m_addressLength, text);
    return text;
}

OscArgs OscMessageView::args() const
{
    OscArgs out;
    out.reserve(argCount());
    for (const OscArgView arg : *this)
        out.append(arg.toArg());
    return out;
}

OscResult<OscMessageView> OscMessageView::parse(QByteArrayView bytes)
{
    const uchar* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();

    const NulScan scan = scanToNul<true>(data, 0, size);
    const qsizetype addressEnd = scan.end;
    if (addressEnd < 0)
        return fail(OscError::unterminatedString, QStringLiteral("Unterminated address string"));
    // The first byte is '/' or the address fails anyway, so the scan from
    // 0 tells what a check from 1 would.
    const bool addressOk = addressEnd > 0 && data[0] == '/' && !scan.forbidden;
    const bool addressUtf8 = scan.ascii || isUtf8(data, addressEnd);
    if (!addressOk) {
        QString address;
        if (!addressUtf8 || !decodeUtf8(data, addressEnd, &address))
            address = QString::fromUtf8(reinterpret_cast<const char*>(data), addressEnd);
        return fail(OscError::invalidAddress, QStringLiteral("Invalid address: ") + address);
    }
    if (!addressUtf8)
        return fail(OscError::malformedUtf8, QStringLiteral("Malformed UTF-8 in address"));

    qsizetype offset = align4(addressEnd + 1);
    if (offset >= size || data[offset] != ',')
        return fail(OscError::missingTypeTags, QStringLiteral("Missing type tag string"));
    const qsizetype tagsStart = offset + 1;
    // Type tag strings are a few bytes: a plain loop beats a call.
    qsizetype tagsEnd = tagsStart;
    while (tagsEnd < size && data[tagsEnd])
        ++tagsEnd;
    if (tagsEnd == size)
        tagsEnd = -1;
    if (tagsEnd < 0)
        return fail(OscError::unterminatedString,
            QStringLiteral("Unterminated type tag string at offset %1").arg(offset));
    offset = align4(tagsEnd + 1);
    const qsizetype argsStart = std::min(offset, size);

    // From here every read compares the bytes it needs with size - offset;
    // offset may already lie past the end after padding, which makes that
    // difference negative and fails the check. The iterator relies on this
    // walk: whatever it reads was found here to lie inside the message.
    auto truncated = [&](uchar tag, qsizetype need) {
        return fail(OscError::truncatedArgument,
            QStringLiteral("Argument '%1' at offset %2 needs %3 bytes, message has %4")
                .arg(tagText(tag)).arg(offset).arg(need).arg(size));
    };

    for (qsizetype t = tagsStart; t < tagsEnd; ++t) {
        const uchar tag = data[t];
        // Most arguments are numbers of four bytes: tested before the
        // switch, they cost a compare instead of its table jump.
        if (tag == 'f' || tag == 'i') {
            if (size - offset < 4)
                return truncated(tag, 4);
            offset += 4;
            continue;
        }
        switch (tag) {
        case 'd':
            if (size - offset < 8)
                return truncated(tag, 8);
            offset += 8;
            break;
        case 's': {
            const NulScan text = scanToNul<false>(data, offset, size);
            const qsizetype end = text.end;
            if (end < 0)
                return fail(OscError::unterminatedString,
                    QStringLiteral("Unterminated string at offset %1").arg(offset));
            if (!text.ascii && !isUtf8(data + offset, end - offset))
                return fail(OscError::malformedUtf8,
                    QStringLiteral("Malformed UTF-8 in string at offset %1").arg(offset));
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
            if (size - offset - 4 < length)
                return fail(OscError::blobPastEnd,
                    QStringLiteral("Blob of %1 bytes at offset %2 runs past the end (message has %3 bytes)")
                        .arg(length).arg(offset).arg(size));
            offset = align4(offset + 4 + length);
            break;
        }
        case 'T':
        case 'F':
            break;
        default:
            return fail(OscError::unsupportedTypeTag, QStringLiteral("Unsupported codec typeTag: ") + tagText(tag));
        }
    }
    OscMessageView view;
    view.m_data = data;
    view.m_size = size;
    view.m_addressLength = addressEnd;
    view.m_tagsBegin = tagsStart;
    view.m_tagsEnd = tagsEnd;
    view.m_argsBegin = argsStart;
    return view;
}

OscResult<OscMessage> decodeOscMessage(QByteArrayView bytes)
{
    OscResult<OscMessageView> view = OscMessageView::parse(bytes);
    if (!view)
        return view.failure();
    return OscMessage(view.value().address(), view.value().args(), QByteArray());
}

} // namespace velto
