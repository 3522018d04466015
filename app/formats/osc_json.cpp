/*
 * Reads JSON text into an OscJsonValue tree and writes such a tree back as compact text.
 * parseOscJson() runs one Parser over the bytes: parseValue() picks a reader by the next byte, and
 * the object and array readers call it again for what they hold. The readers share one position,
 * m_pos, and one failure, m_failure; a step that fails returns false and run() turns that into the
 * result. Writing recurses through writeValue() into a single buffer, which is given up if a real
 * cannot be written. Member order is kept both ways.
 */
#include "app/formats/osc_json.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>

namespace velto {

// The factories that take a value set the type and the one field that goes with it. The other
// fields keep their defaults, so toInt() on a boolean gives 0.
OscJsonValue OscJsonValue::fromBool(bool value)
{
    OscJsonValue v;
    v.m_type = Type::boolean;
    v.m_bool = value;
    return v;
}

OscJsonValue OscJsonValue::fromInt(qint64 value)
{
    OscJsonValue v;
    v.m_type = Type::integer;
    v.m_int = value;
    return v;
}

OscJsonValue OscJsonValue::fromReal(double value)
{
    OscJsonValue v;
    v.m_type = Type::real;
    v.m_real = value;
    return v;
}

OscJsonValue OscJsonValue::fromString(QString value)
{
    OscJsonValue v;
    v.m_type = Type::string;
    v.m_string = std::move(value);
    return v;
}

// Starts empty; parseArray() fills it afterwards through array().
OscJsonValue OscJsonValue::makeArray()
{
    OscJsonValue v;
    v.m_type = Type::array;
    return v;
}

OscJsonValue OscJsonValue::makeObject()
{
    OscJsonValue v;
    v.m_type = Type::object;
    return v;
}

// A linear scan, since members sit in a vector to keep their order. The parser stores repeated
// keys side by side, so for {"a":1,"a":2} this finds the 1. The pointer leads into that vector:
// adding a member may leave it dangling.
OscJsonValue* OscJsonValue::member(const QString& key)
{
    for (OscJsonMember& m : m_object) {
        if (m.key == key)
            return &m.value;
    }
    return nullptr;
}

namespace {

// Recursive descent over one text, good for a single run() because m_pos is not rewound. A reading
// step returns true with m_pos just past what it took, or false once error() has filled m_failure;
// callers pass the false up as it is.
class Parser {
public:
    Parser(QByteArrayView text, int maxDepth)
        : m_data(text.data())
        , m_size(text.size())
        , m_maxDepth(maxDepth)
    {
    }

    OscJsonParseResult run()
    {
        OscJsonValue value;
        skipSpace();
        if (!parseValue(&value, 0))
            return m_failure;
        // White space may follow the value, but nothing else: without the check below, "{} x"
        // would be accepted as an empty object.
        skipSpace();
        if (m_pos < m_size) {
            error(QStringLiteral("unexpected text after the value"));
            return m_failure;
        }
        return value;
    }

private:
    bool error(const QString& what, OscJsonError reason = OscJsonError::malformed)
    {
        // Line and column of m_pos, counted from 1; columns count bytes.
        qsizetype line = 1;
        qsizetype column = 1;
        for (qsizetype i = 0; i < m_pos && i < m_size; ++i) {
            if (m_data[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        m_failure = {reason, QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(what), int(line)};
        return false;
    }

    void skipSpace()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    // The length is compared first so that the view never reaches past the end. Only the word
    // itself is checked: "truex" passes here and fails in the caller, at the x.
    bool literal(const char* word, qsizetype length)
    {
        if (m_size - m_pos < length || QByteArrayView(m_data + m_pos, length) != QByteArrayView(word, length))
            return error(QStringLiteral("invalid literal"));
        m_pos += length;
        return true;
    }

    // `depth` counts the containers already open around this value. Only a bracket adds one, so
    // siblings share a level and a scalar is never too deep.
    bool parseValue(OscJsonValue* out, int depth)
    {
        if (m_pos >= m_size)
            return error(QStringLiteral("unexpected end of text"));
        switch (m_data[m_pos]) {
        case '{': return parseObject(out, depth + 1);
        case '[': return parseArray(out, depth + 1);
        case '"': {
            QString text;
            if (!parseString(&text))
                return false;
            *out = OscJsonValue::fromString(std::move(text));
            return true;
        }
        // For the three words the value is stored before the word is checked; if the check fails,
        // run() returns the failure and the tree is dropped.
        case 't':
            *out = OscJsonValue::fromBool(true);
            return literal("true", 4);
        case 'f':
            *out = OscJsonValue::fromBool(false);
            return literal("false", 5);
        case 'n':
            *out = OscJsonValue();
            return literal("null", 4);
        // Also the way out for a byte that can start no value, which parseNumber() reports as
        // unexpected.
        default:
            return parseNumber(out);
        }
    }

    // Takes `c` if it is next.
    bool take(char c)
    {
        if (m_pos < m_size && m_data[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // The items of an object or array after its opening bracket, each read
    // by `item`, separated by commas, up to `close`.
    template <class Item>
    bool parseItems(char close, const QString& expected, Item item)
    {
        ++m_pos;  // the opening bracket
        skipSpace();
        // An empty container is accepted only here. After a comma the loop goes straight to
        // item(), so "[1,]" fails at the bracket.
        if (take(close))
            return true;
        for (;;) {
            skipSpace();
            if (!item())
                return false;
            skipSpace();
            if (take(','))
                continue;
            if (take(close))
                return true;
            return error(expected);
        }
    }

    bool parseObject(OscJsonValue* out, int depth)
    {
        // Tested before going deeper, which bounds the stack used by hostile or damaged input.
        // With a limit of 1, "[1]" passes and "[[1]]" fails at its second bracket.
        if (depth > m_maxDepth)
            return error(QStringLiteral("nested too deeply"), OscJsonError::tooDeep);
        *out = OscJsonValue::makeObject();
        return parseItems('}', QStringLiteral("expected ',' or '}'"), [&] {
            if (m_pos >= m_size || m_data[m_pos] != '"')
                return error(QStringLiteral("expected a key"));
            OscJsonMember member;
            if (!parseString(&member.key))
                return false;
            skipSpace();
            if (!take(':'))
                return error(QStringLiteral("expected ':'"));
            skipSpace();
            if (!parseValue(&member.value, depth))
                return false;
            // Added only once key and value are complete. Keys are not compared with earlier ones,
            // so duplicates stay in file order for the reader of the tree to settle.
            out->object().push_back(std::move(member));
            return true;
        });
    }

    bool parseArray(OscJsonValue* out, int depth)
    {
        if (depth > m_maxDepth)
            return error(QStringLiteral("nested too deeply"), OscJsonError::tooDeep);
        *out = OscJsonValue::makeArray();
        return parseItems(']', QStringLiteral("expected ',' or ']'"), [&] {
            OscJsonValue element;
            if (!parseValue(&element, depth))
                return false;
            out->array().push_back(std::move(element));
            return true;
        });
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Decodes the raw bytes [from, to) and appends them to `out`. On malformed UTF-8 the reported
    // place is the start of this run, not the exact bad byte.
    bool appendUtf8(QString* out, qsizetype from, qsizetype to)
    {
        if (from == to)
            return true;
        // Stateless makes a sequence cut off at the end of the run an error instead of holding it
        // back for more input. ConvertInitialBom keeps a leading U+FEFF as text, where the decoder
        // would otherwise drop it.
        QStringDecoder decoder(QStringDecoder::Utf8,
            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        *out += decoder.decode(QByteArrayView(m_data + from, to - from));
        // Decoding happens while the line above appends, so the error state means something only
        // from here on.
        if (decoder.hasError()) {
            m_pos = from;
            return error(QStringLiteral("malformed UTF-8 in a string"));
        }
        return true;
    }

    // Copies plain stretches in one go and stops only at a quote, a backslash or a control
    // character. Searching bytes is enough, because no byte of a multi-byte UTF-8 sequence has an
    // ASCII value. `out` is appended to, so it must come in empty.
    bool parseString(QString* out)
    {
        ++m_pos;  // '"'
        qsizetype run = m_pos;  // start of the bytes copied as they are
        for (;;) {
            if (m_pos >= m_size)
                return error(QStringLiteral("unterminated string"));
            // Unsigned, as bytes from 0x80 up could otherwise be negative and be taken for control
            // characters below.
            const uchar c = static_cast<uchar>(m_data[m_pos]);
            if (c == '"') {
                if (!appendUtf8(out, run, m_pos))
                    return false;
                ++m_pos;
                return true;
            }
            if (c < 0x20)
                return error(QStringLiteral("control character in a string"));
            if (c != '\\') {
                ++m_pos;
                continue;
            }
            // The bytes before the escape go out first, to keep the text in order.
            if (!appendUtf8(out, run, m_pos))
                return false;
            if (m_size - m_pos < 2)
                return error(QStringLiteral("unterminated string"));
            const char e = m_data[m_pos + 1];
            m_pos += 2;
            switch (e) {
            case '"': *out += u'"'; break;
            case '\\': *out += u'\\'; break;
            case '/': *out += u'/'; break;
            case 'b': *out += u'\b'; break;
            case 'f': *out += u'\f'; break;
            case 'n': *out += u'\n'; break;
            case 'r': *out += u'\r'; break;
            case 't': *out += u'\t'; break;
            case 'u': {
                if (m_size - m_pos < 4)
                    return error(QStringLiteral("short \\u escape"));
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = hexDigit(m_data[m_pos + i]);
                    if (d < 0)
                        return error(QStringLiteral("bad \\u escape"));
                    // Most significant digit first: the digits 0041 give 0, 0, 4, then 4 * 16 + 1
                    // = 65, an "A".
                    unit = unit * 16 + d;
                }
                m_pos += 4;
                // Surrogate pairs arrive as two escapes; QString holds UTF-16,
                // so each unit is kept as it is.
                *out += QChar(static_cast<char16_t>(unit));
                break;
            }
            default:
                // Back to the backslash, so that the message points at the escape.
                m_pos -= 2;
                return error(QStringLiteral("bad escape"));
            }
            // The next plain stretch begins after the escape; otherwise its raw bytes would be
            // copied as well.
            run = m_pos;
        }
    }

    // Walks the JSON grammar first and converts afterwards, because from_chars alone would also
    // take forms JSON forbids, such as leading zeros.
    bool parseNumber(OscJsonValue* out)
    {
        const qsizetype start = m_pos;
        auto digits = [&] {
            const qsizetype from = m_pos;
            while (m_pos < m_size && m_data[m_pos] >= '0' && m_data[m_pos] <= '9')
                ++m_pos;
            return m_pos - from;
        };
        if (m_pos < m_size && m_data[m_pos] == '-')
            ++m_pos;
        // A leading zero stands alone: "012" ends after the 0, and the caller then rejects the 1.
        if (m_pos < m_size && m_data[m_pos] == '0') {
            ++m_pos;
        } else if (digits() == 0) {
            m_pos = start;
            return error(QStringLiteral("unexpected character"));
        }
        // Set by a fraction or an exponent, whatever the value, so 60.0 and 6e1 become reals while
        // 60 stays whole.
        bool real = false;
        if (m_pos < m_size && m_data[m_pos] == '.') {
            ++m_pos;
            real = true;
            if (digits() == 0)
                return error(QStringLiteral("digits expected after '.'"));
        }
        if (m_pos < m_size && (m_data[m_pos] == 'e' || m_data[m_pos] == 'E')) {
            ++m_pos;
            real = true;
            if (m_pos < m_size && (m_data[m_pos] == '+' || m_data[m_pos] == '-'))
                ++m_pos;
            if (digits() == 0)
                return error(QStringLiteral("digits expected in the exponent"));
        }
        const char* first = m_data + start;
        const char* last = m_data + m_pos;
        if (!real) {
            qint64 value = 0;
            const auto [end, ec] = std::from_chars(first, last, value);
            if (ec == std::errc() && end == last) {
                *out = OscJsonValue::fromInt(value);
                return true;
            }
            // Too big for 64 bits: read as a real, as JSON numbers are.
        }
        double value = 0.0;
        const auto [end, ec] = std::from_chars(first, last, value);
        // Refuses what a double cannot hold, such as 1e400, and moves back so that the place is
        // the number's first byte.
        if (ec != std::errc() || end != last || !std::isfinite(value)) {
            m_pos = start;
            return error(QStringLiteral("number out of range"));
        }
        *out = OscJsonValue::fromReal(value);
        return true;
    }

    // Borrowed, not copied: the text must outlive the parser.
    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    int m_maxDepth;
    Failure<OscJsonError> m_failure{OscJsonError::malformed, {}};
};

// Escapes what JSON requires and leaves other characters as UTF-8.
void writeString(const QString& text, QByteArray* out)
{
    const QByteArray utf8 = text.toUtf8();
    out->append('"');
    static const char hex[] = "0123456789abcdef";
    for (char c : utf8) {
        const auto u = static_cast<uchar>(c);
        switch (c) {
        case '"': out->append("\\\""); break;
        case '\\': out->append("\\\\"); break;
        case '\n': out->append("\\n"); break;
        case '\r': out->append("\\r"); break;
        case '\t': out->append("\\t"); break;
        case '\b': out->append("\\b"); break;
        case '\f': out->append("\\f"); break;
        default:
            if (u < 0x20) {
                const char escape[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 0xF]};
                // The length is given because the array has no closing NUL.
                out->append(escape, 6);
            } else {
                out->append(c);
            }
        }
    }
    out->append('"');
}

// Appends to `out` as it goes, so after a failure `out` holds half a text and must be thrown away.
Result<void, OscJsonError> writeValue(const OscJsonValue& value, QByteArray* out)
{
    switch (value.type()) {
    case OscJsonValue::Type::null:
        out->append("null");
        return {};
    case OscJsonValue::Type::boolean:
        out->append(value.toBool() ? "true" : "false");
        return {};
    case OscJsonValue::Type::integer:
        out->append(QByteArray::number(value.toInt()));
        return {};
    case OscJsonValue::Type::real: {
        const double real = value.toReal();
        // to_chars would write "inf" or "nan", which JSON has no form for.
        if (!std::isfinite(real))
            return {OscJsonError::unwritableReal, QStringLiteral("real number %1 is not finite").arg(real)};
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, real);
        if (ec != std::errc())
            return {OscJsonError::unwritableReal, QStringLiteral("real number %1 cannot be written").arg(real)};
        const QByteArrayView text(buffer, end - buffer);
        out->append(text);
        // The shortest form of 60.0 is "60", which would read back as a whole number; it becomes
        // "60.0". A form like "1e+30" is already read as a real.
        if (!text.contains('.') && !text.contains('e'))
            out->append(".0");
        return {};
    }
    case OscJsonValue::Type::string:
        writeString(value.toString(), out);
        return {};
    case OscJsonValue::Type::array: {
        out->append('[');
        bool first = true;
        for (const OscJsonValue& element : value.array()) {
            if (!first)
                out->append(',');
            first = false;
            // The first failure ends the whole write, through each level of the recursion.
            if (Result<void, OscJsonError> written = writeValue(element, out); !written.ok())
                return written;
        }
        out->append(']');
        return {};
    }
    case OscJsonValue::Type::object: {
        out->append('{');
        bool first = true;
        for (const OscJsonMember& member : value.object()) {
            if (!first)
                out->append(',');
            first = false;
            writeString(member.key, out);
            out->append(':');
            if (Result<void, OscJsonError> written = writeValue(member.value, out); !written.ok())
                return written;
        }
        out->append('}');
        return {};
    }
    }
    return {};
}

} // namespace

OscJsonParseResult parseOscJson(QByteArrayView text, int maxDepth)
{
    return Parser(text, maxDepth).run();
}

// Hands out the buffer only when the whole tree was written; the failure carries over the message
// from writeValue().
Result<QByteArray, OscJsonError> writeOscJson(const OscJsonValue& value)
{
    QByteArray out;
    if (Result<void, OscJsonError> written = writeValue(value, &out); !written.ok())
        return written.failure();
    return out;
}

} // namespace velto
