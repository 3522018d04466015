// The ".cube" reader. It walks the bytes once as a stream, a block at a
// time, and never holds a line whole: a file of any size costs one block
// and the values of the grid it declares. Values beyond that grid are only
// counted. A file whose size line comes after its data, or grows, is read a
// second time once the final size is known.
#include "app/formats/cube_lut.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::lut {
namespace {

constexpr std::int64_t kMaxValues = 3LL * CubeLut::kMaxSize * CubeLut::kMaxSize * CubeLut::kMaxSize;
constexpr qsizetype kTokenShown = 40;
constexpr qsizetype kBlock = 64 * 1024;
// No number any writer produces comes near this; a longer token is refused
// rather than held, whatever its length.
constexpr std::size_t kTokenMax = 4096;
// A title past this is cut: it ends in a 31-character name on the device.
constexpr std::size_t kTitleMax = 64 * 1024;

// White space as the text's characters count it (ISO 8859-1): the ASCII
// controls 9 to 13, space, NEL and the no-break space.
constexpr std::array<bool, 256> kSpace = [] {
    std::array<bool, 256> t{};
    for (int c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0})
        t[std::size_t(c)] = true;
    return t;
}();

bool isSpace(char c) { return kSpace[static_cast<unsigned char>(c)]; }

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

Failure<CubeError> failure(CubeError reason, QString message, int line)
{
    return {reason, std::move(message), line};
}

QString number(double v) { return QString::number(v, 'g', 17); }

struct Token {
    std::string_view text;
    bool cut = false;  // longer than kTokenMax: `text` is only its start
};

// The bytes through a window: the whole text when it is in memory, else one
// block of the device at a time, with the token that runs across a block's
// end moved to the front of the next.
class Reader {
public:
    explicit Reader(QByteArrayView text)
        : m_p(text.data())
        , m_end(text.data() + text.size())
    {
    }

    explicit Reader(QIODevice& device)
        : m_device(&device)
        , m_buffer(std::size_t(kBlock) + kTokenMax + 64)
        , m_p(m_buffer.data())
        , m_end(m_buffer.data())
    {
    }

    bool failed() const { return m_failed; }

    // Bytes not read yet, a lower bound; for a guess at what to reserve.
    std::int64_t remaining() const
    {
        const std::int64_t here = m_end - m_p;
        return m_device && !m_device->isSequential() ? here + m_device->bytesAvailable() : here;
    }

    // The next byte, or -1 at the end.
    int peek()
    {
        if (m_p == m_end && !refill(m_p))
            return -1;
        return static_cast<unsigned char>(*m_p);
    }
    void skipByte() { ++m_p; }

    // Up to `n` bytes from the read position in one piece; fewer at the end.
    std::string_view ahead(std::size_t n)
    {
        while (std::size_t(m_end - m_p) < n && refill(m_p)) {
        }
        return {m_p, std::min(n, std::size_t(m_end - m_p))};
    }

    void skipSpaceInLine()
    {
        do {
            while (m_p < m_end && *m_p != '\n' && isSpace(*m_p))
                ++m_p;
        } while (m_p == m_end && refill(m_p));
    }

    // Past the next "\n", or to the end.
    void skipLine()
    {
        for (;;) {
            if (const void* nl = std::memchr(m_p, '\n', std::size_t(m_end - m_p))) {
                m_p = static_cast<const char*>(nl) + 1;
                return;
            }
            m_p = m_end;
            if (!refill(m_p))
                return;
        }
    }

    // The run of bytes that are not white space at the read position.
    Token token()
    {
        const char* start = m_p;
        for (;;) {
            while (m_p < m_end && !isSpace(*m_p))
                ++m_p;
            const std::size_t have = std::size_t(m_p - start);
            if (have > kTokenMax)
                return cut(start);
            if (m_p < m_end)
                break;
            const bool more = refill(start);
            start = m_p - have;
            if (!more)
                break;
        }
        return {{start, std::size_t(m_p - start)}, false};
    }

private:
    // Keeps what the message shows of a token too long to hold, and skips
    // the rest of it.
    Token cut(const char* start)
    {
        m_cut.assign(start, std::size_t(kTokenShown) + 1);
        do {
            while (m_p < m_end && !isSpace(*m_p))
                ++m_p;
        } while (m_p == m_end && refill(m_p));
        return {m_cut, true};
    }

    // Moves [from, end) to the front and reads a block after it. False when
    // nothing more came.
    bool refill(const char* from)
    {
        if (!m_device || m_failed)
            return false;
        const std::size_t kept = std::size_t(m_end - from);
        const std::size_t offset = std::size_t(m_p - from);
        std::memmove(m_buffer.data(), from, kept);
        const qint64 n = m_device->read(m_buffer.data() + kept, qint64(m_buffer.size() - kept));
        if (n < 0)
            m_failed = true;
        m_p = m_buffer.data() + offset;
        m_end = m_buffer.data() + kept + std::size_t(std::max<qint64>(n, 0));
        return n > 0;
    }

    QIODevice* m_device = nullptr;
    std::vector<char> m_buffer;
    const char* m_p;
    const char* m_end;
    std::string m_cut;
    bool m_failed = false;
};

// Which values are kept as they are read.
enum class Keeping {
    declaredGrid,  // those of the size declared so far, until one falls outside it
    upTo,          // the first `limit`, the final size being known
    all,           // every one an accepted size can hold: nothing can be read twice
};

std::int64_t gridValues(std::int64_t size)
{
    return size >= 0 && size <= CubeLut::kMaxSize ? 3 * size * size * size : 0;
}

struct Scan {
    std::optional<Failure<CubeError>> failed;  // set when a line refused the file
    std::int64_t size = 0;
    bool sized = false;
    double domainMin = 0;
    double domainMax = 1;
    QString title;
    std::vector<double> values;
    std::int64_t count = 0;
    bool dropped = false;  // a value was read and not kept
};

// The text from the first to the last double quote of the line, the
// reader standing at its first byte; past the line's end afterwards.
QString readTitle(Reader& in)
{
    std::string text;
    bool open = false;
    std::size_t after = 0;  // bytes seen after the first quote
    std::optional<std::size_t> close;
    for (int c = in.peek(); c != -1 && c != '\n'; c = in.peek()) {
        in.skipByte();
        if (!open) {
            open = c == '"';
            continue;
        }
        if (c == '"')
            close = std::min(after, kTitleMax);
        if (text.size() < kTitleMax)
            text.push_back(char(c));
        ++after;
    }
    if (in.peek() == '\n')
        in.skipByte();
    return close ? QString::fromLatin1(text.data(), qsizetype(*close)) : QString();
}

void scan(Reader& in, Keeping keeping, std::int64_t limit, Scan& s)
{
    // Once a value falls outside the grid declared so far, what is kept can
    // no longer make a table: a count that still comes out right at the end
    // means reading again.
    const auto drop = [&] {
        s.dropped = true;
        std::vector<double>().swap(s.values);
    };
    const auto keepUpTo = [&](std::int64_t cap) {
        if (std::int64_t(s.values.size()) > cap)
            return drop();
        // Two bytes at least per value still to come ("0 ").
        const std::int64_t guess = std::min(cap, std::int64_t(s.values.size()) + in.remaining() / 2 + 1);
        if (guess > std::int64_t(s.values.capacity()))
            s.values.reserve(std::size_t(guess));
    };
    std::int64_t cap = keeping == Keeping::all ? kMaxValues : keeping == Keeping::upTo ? limit : 0;
    if (keeping == Keeping::upTo)
        keepUpTo(cap);

    int lineNo = 0;
    for (;;) {
        ++lineNo;
        in.skipSpaceInLine();
        const int first = in.peek();
        if (first == -1)
            return;
        if (first == '\n' || first == '#') {
            in.skipLine();
            continue;
        }

        if (first == '-' || first == '.' || (first >= '0' && first <= '9')) {
            for (;;) {
                in.skipSpaceInLine();
                const int c = in.peek();
                if (c == -1)
                    break;
                if (c == '\n') {
                    in.skipByte();
                    break;
                }
                const Token token = in.token();
                const std::optional<double> v = token.cut ? std::nullopt : parseReal(token.text);
                if (!v) {
                    s.failed = failure(CubeError::invalidDouble, QStringLiteral("Invalid double: ") + shown(token.text),
                                       lineNo);
                    return;
                }
                if (!s.dropped && std::int64_t(s.values.size()) < cap)
                    s.values.push_back(*v);
                else if (!s.dropped && keeping == Keeping::declaredGrid)
                    drop();
                ++s.count;
            }
            continue;
        }

        const std::string_view start = in.ahead(11);
        if (startsWithKeyword(start, "TITLE")) {
            s.title = readTitle(in);
        } else if (startsWithKeyword(start, "LUT_3D_SIZE")) {
            std::string last;
            bool lastCut = false;
            for (;;) {
                in.skipSpaceInLine();
                const int c = in.peek();
                if (c == -1 || c == '\n')
                    break;
                const Token token = in.token();
                last.assign(token.text);
                lastCut = token.cut;
            }
            in.skipLine();
            const char* b = last.data();
            const char* e = b + last.size();
            if (b < e && *b == '+' && b + 1 < e && b[1] != '-')
                ++b;
            std::int64_t n = 0;
            const auto [ptr, ec] = std::from_chars(b, e, n);
            if (lastCut || ec != std::errc() || ptr != e) {
                s.failed = failure(CubeError::invalidSize, QStringLiteral("Invalid integer in LUT_3D_SIZE: ") + shown(last),
                                   lineNo);
                return;
            }
            s.size = n;
            s.sized = true;
            if (keeping == Keeping::declaredGrid && !s.dropped) {
                cap = gridValues(n);
                keepUpTo(cap);
            }
        } else if (startsWithKeyword(start, "LUT_1D_SIZE")) {
            s.failed = failure(CubeError::oneDimensional, QStringLiteral("1D .cube files are not supported"), lineNo);
            return;
        } else if (startsWithKeyword(start, "DOMAIN_MIN") || startsWithKeyword(start, "DOMAIN_MAX")) {
            const bool isMin = startsWithKeyword(start, "DOMAIN_MIN");
            (void)in.token();
            in.skipSpaceInLine();
            const int c = in.peek();
            if (c == -1 || c == '\n') {
                s.failed = failure(CubeError::missingDomainValue,
                                   isMin ? QStringLiteral("DOMAIN_MIN without a value")
                                         : QStringLiteral("DOMAIN_MAX without a value"),
                                   lineNo);
                return;
            }
            const Token token = in.token();
            const std::optional<double> v = token.cut ? std::nullopt : parseReal(token.text);
            if (!v) {
                s.failed = failure(CubeError::invalidDouble, QStringLiteral("Invalid double: ") + shown(token.text), lineNo);
                return;
            }
            (isMin ? s.domainMin : s.domainMax) = *v;
            in.skipLine();
        } else {
            // Anything else (other keywords, data starting with "+") is ignored.
            in.skipLine();
        }
    }
}

// The count of values the final size asks for, when it can be had.
std::optional<std::int64_t> expectedFor(const Scan& s)
{
    if (!s.sized || s.size < 0 || s.size > CubeLut::kMaxSize)
        return std::nullopt;
    return 3 * s.size * s.size * s.size;
}

bool needsSecondRead(const Scan& s)
{
    const std::optional<std::int64_t> expected = expectedFor(s);
    return !s.failed && s.dropped && expected && s.size >= CubeLut::kMinSize &&
           s.count == *expected;
}

CubeParseResult finish(Scan s)
{
    if (s.failed)
        return std::move(*s.failed);
    // Without a size line the bytes are no cube at all, whatever else they hold.
    if (!s.sized)
        return failure(CubeError::noSizeLine, QStringLiteral("not a .cube file (no LUT_3D_SIZE line)"), 0);
    const std::optional<std::int64_t> expected = expectedFor(s);
    if (!expected)
        return failure(CubeError::sizeOutOfRange,
                       QStringLiteral("bad .cube: size %1 (want %2 to %3)").arg(s.size).arg(CubeLut::kMinSize).arg(CubeLut::kMaxSize),
                       0);
    if (s.size < CubeLut::kMinSize || s.count != *expected || std::int64_t(s.values.size()) != s.count)
        return failure(CubeError::badCount,
                       QStringLiteral("bad .cube: size %1, %2 values (want %3)").arg(s.size).arg(s.count).arg(*expected), 0);

    const double span = s.domainMax - s.domainMin;
    const double scale = span == 0 ? 1.0 : 1.0 / span;
    const auto badDomain = [&] {
        return failure(CubeError::badDomain,
                       QStringLiteral("bad .cube: domain %1 to %2").arg(number(s.domainMin), number(s.domainMax)), 0);
    };
    if (!std::isfinite(span) || !std::isfinite(scale))
        return badDomain();
    if (s.domainMin != 0 || scale != 1) {
        for (double& v : s.values) {
            v = (v - s.domainMin) * scale;
            if (!std::isfinite(v))
                return badDomain();
        }
    }
    // Every value was checked finite as it was read and after the domain.
    return std::move(*CubeLut::fromValues(int(s.size), std::move(s.values), std::move(s.title)));
}

} // namespace

CubeParseResult CubeLut::parse(QByteArrayView text)
{
    Scan first;
    {
        Reader in(text);
        scan(in, Keeping::declaredGrid, 0, first);
    }
    if (!needsSecondRead(first))
        return finish(std::move(first));
    Scan second;
    Reader again(text);
    scan(again, Keeping::upTo, first.count, second);
    return finish(std::move(second));
}

CubeParseResult CubeLut::parse(QIODevice& device)
{
    const auto readFailure = [&] {
        return failure(CubeError::readFailed, QStringLiteral("could not read the file: ") + device.errorString(), 0);
    };
    // A stream read once keeps every value it may need.
    const bool once = device.isSequential();
    const qint64 from = device.pos();
    Scan first;
    {
        Reader in(device);
        scan(in, once ? Keeping::all : Keeping::declaredGrid, 0, first);
        if (in.failed())
            return readFailure();
    }
    if (once || !needsSecondRead(first))
        return finish(std::move(first));
    if (!device.seek(from))
        return readFailure();
    Scan second;
    Reader again(device);
    scan(again, Keeping::upTo, first.count, second);
    if (again.failed())
        return readFailure();
    return finish(std::move(second));
}

} // namespace velto::lut
