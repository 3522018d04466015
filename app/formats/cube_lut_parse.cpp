// The ".cube" reader. It walks the bytes once, line by line, and never sizes
// anything from the declared LUT_3D_SIZE: values are stored as they are read,
// up to the most any accepted size can hold, and only counted beyond that.
#include "app/formats/cube_lut.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velto::lut {
namespace {

constexpr std::int64_t kMaxValues = 3LL * CubeLut::kMaxSize * CubeLut::kMaxSize * CubeLut::kMaxSize;
constexpr qsizetype kTokenShown = 40;

// White space as the text's characters count it (ISO 8859-1): the ASCII
// controls 9 to 13, space, NEL and the no-break space.
constexpr std::array<bool, 256> kSpace = [] {
    std::array<bool, 256> t{};
    for (int c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0})
        t[std::size_t(c)] = true;
    return t;
}();

bool isSpace(char c) { return kSpace[static_cast<unsigned char>(c)]; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool startsWithKeyword(std::string_view line, std::string_view upperKeyword)
{
    if (line.size() < upperKeyword.size())
        return false;
    for (std::size_t i = 0; i < upperKeyword.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != upperKeyword[i])
            return false;
    }
    return true;
}

// The token starting at `p`, up to the next white space.
std::string_view tokenAt(const char* p, const char* end)
{
    const char* q = p;
    while (q < end && !isSpace(*q))
        ++q;
    return {p, std::size_t(q - p)};
}

QString shown(std::string_view token)
{
    QString s = QString::fromLatin1(token.data(), qsizetype(token.size()));
    if (s.size() > kTokenShown)
        s = s.left(kTokenShown) + QChar(0x2026);
    return s;
}

// Whether a number that from_chars found out of range is too small rather
// than too large: its decimal exponent, from the digits and any exponent
// part, is negative.
bool underflows(std::string_view token)
{
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        ++i;
    std::int64_t magnitude = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (!seenNonZero && c != '0') {
                seenNonZero = true;
                if (afterPoint)
                    --magnitude;
            } else if (!seenNonZero && afterPoint) {
                --magnitude;
            } else if (seenNonZero && !afterPoint) {
                ++magnitude;
            }
        } else {
            break;
        }
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        const char* b = token.data() + i + 1;
        const char* const e = token.data() + token.size();
        if (b < e && *b == '+')
            ++b;
        std::int64_t exponent = 0;
        const auto [ptr, ec] = std::from_chars(b, e, exponent);
        (void)ptr;
        if (ec == std::errc::result_out_of_range)
            return b < e && *b == '-';
        if (__builtin_add_overflow(magnitude, exponent, &magnitude))
            return exponent < 0;
    }
    return magnitude < 0;
}

// One real token from [p, end), which holds no white space. Accepts what a
// decimal reader takes (".5", "5.", "1e-3", a leading "+") and refuses
// anything that is not finite.
std::optional<double> parseReal(std::string_view token)
{
    const char* p = token.data();
    const char* end = p + token.size();
    if (p < end && *p == '+' && p + 1 < end && p[1] != '-' && p[1] != '+')
        ++p;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(p, end, v);
    if (ptr != end)
        return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        return underflows(token) ? std::optional<double>((*p == '-') ? -0.0 : 0.0) : std::nullopt;
    if (ec != std::errc() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

CubeParseResult failure(CubeError reason, QString message, int line)
{
    CubeParseResult r;
    r.reason = reason;
    r.message = std::move(message);
    r.line = line;
    return r;
}

QString number(double v) { return QString::number(v, 'g', 17); }

} // namespace

CubeParseResult CubeLut::parse(QByteArrayView text)
{
    std::int64_t size = 0;
    bool sized = false;
    double domainMin = 0;
    double domainMax = 1;
    QString title;
    std::vector<double> values;
    // Two bytes at least per value ("0 "): a cheap first guess that the
    // common files never outgrow more than once or twice.
    values.reserve(std::size_t(std::min<std::int64_t>(text.size() / 9, kMaxValues)));
    std::int64_t count = 0;

    const char* p = text.data();
    const char* const end = p + text.size();
    int lineNo = 0;
    while (p <= end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        if (!nl)
            nl = end;
        ++lineNo;
        const std::string_view line = trimmed({p, std::size_t(nl - p)});
        p = nl + 1;
        if (line.empty() || line.front() == '#')
            continue;

        const char first = line.front();
        if (first == '-' || first == '.' || (first >= '0' && first <= '9')) {
            const char* q = line.data();
            const char* const lineEnd = q + line.size();
            while (q < lineEnd) {
                while (q < lineEnd && isSpace(*q))
                    ++q;
                if (q == lineEnd)
                    break;
                const std::string_view token = tokenAt(q, lineEnd);
                q += token.size();
                const std::optional<double> v = parseReal(token);
                if (!v)
                    return failure(CubeError::InvalidDouble, QStringLiteral("Invalid double: ") + shown(token), lineNo);
                if (count < kMaxValues)
                    values.push_back(*v);
                ++count;
            }
            continue;
        }

        if (startsWithKeyword(line, "TITLE")) {
            const std::size_t open = line.find('"');
            const std::size_t close = line.rfind('"');
            title = open != close ? QString::fromLatin1(line.data() + open + 1, qsizetype(close - open - 1)) : QString();
        } else if (startsWithKeyword(line, "LUT_3D_SIZE")) {
            const std::size_t at = line.find_last_of(" \t\v\f\r\x85\xA0");
            const std::string_view token = at == std::string_view::npos ? line : line.substr(at + 1);
            const char* b = token.data();
            const char* e = b + token.size();
            if (b < e && *b == '+' && b + 1 < e && b[1] != '-')
                ++b;
            std::int64_t n = 0;
            const auto [ptr, ec] = std::from_chars(b, e, n);
            if (ec != std::errc() || ptr != e)
                return failure(CubeError::InvalidSize, QStringLiteral("Invalid integer in LUT_3D_SIZE: ") + shown(token),
                               lineNo);
            size = n;
            sized = true;
        } else if (startsWithKeyword(line, "LUT_1D_SIZE")) {
            return failure(CubeError::OneDimensional, QStringLiteral("1D .cube files are not supported"), lineNo);
        } else if (startsWithKeyword(line, "DOMAIN_MIN") || startsWithKeyword(line, "DOMAIN_MAX")) {
            const bool isMin = startsWithKeyword(line, "DOMAIN_MIN");
            const char* q = line.data() + tokenAt(line.data(), line.data() + line.size()).size();
            const char* const lineEnd = line.data() + line.size();
            while (q < lineEnd && isSpace(*q))
                ++q;
            if (q == lineEnd)
                return failure(CubeError::MissingDomainValue,
                               isMin ? QStringLiteral("DOMAIN_MIN without a value")
                                     : QStringLiteral("DOMAIN_MAX without a value"),
                               lineNo);
            const std::string_view token = tokenAt(q, lineEnd);
            const std::optional<double> v = parseReal(token);
            if (!v)
                return failure(CubeError::InvalidDouble, QStringLiteral("Invalid double: ") + shown(token), lineNo);
            (isMin ? domainMin : domainMax) = *v;
        }
        // Anything else (other keywords, data starting with "+") is ignored.
    }

    // Without a size line the bytes are no cube at all, whatever else they hold.
    if (!sized)
        return failure(CubeError::NoSizeLine, QStringLiteral("not a .cube file (no LUT_3D_SIZE line)"), 0);
    if (size < 0 || size > kMaxSize)
        return failure(CubeError::SizeOutOfRange,
                       QStringLiteral("bad .cube: size %1 (want %2 to %3)").arg(size).arg(kMinSize).arg(kMaxSize), 0);
    // size is at most 256 here, so 3 × size³ fits easily; the 64-bit product
    // is still checked so that a change of the limit cannot wrap it.
    std::int64_t expected = 0;
    if (__builtin_mul_overflow(size * size, size, &expected) || __builtin_mul_overflow(expected, 3, &expected))
        return failure(CubeError::SizeOutOfRange,
                       QStringLiteral("bad .cube: size %1 (want %2 to %3)").arg(size).arg(kMinSize).arg(kMaxSize), 0);
    if (size < kMinSize || count != expected)
        return failure(CubeError::BadCount,
                       QStringLiteral("bad .cube: size %1, %2 values (want %3)").arg(size).arg(count).arg(expected), 0);

    const double span = domainMax - domainMin;
    const double scale = span == 0 ? 1.0 : 1.0 / span;
    if (!std::isfinite(span) || !std::isfinite(scale))
        return failure(CubeError::BadDomain,
                       QStringLiteral("bad .cube: domain %1 to %2").arg(number(domainMin), number(domainMax)), 0);
    if (domainMin != 0 || scale != 1) {
        for (double& v : values) {
            v = (v - domainMin) * scale;
            if (!std::isfinite(v))
                return failure(CubeError::BadDomain,
                               QStringLiteral("bad .cube: domain %1 to %2").arg(number(domainMin), number(domainMax)), 0);
        }
    }

    CubeParseResult result;
    result.lut = CubeLut(int(size), std::move(values), std::move(title));
    return result;
}

} // namespace velto::lut
