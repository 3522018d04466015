/*
 * Reads the value held by an OscArg and turns arguments into text. The accessors look for their
 * own type in the variant and fall back to a neutral value instead of throwing. toText() builds a
 * string for any kind, while oscScalarText() writes into the caller's buffer; both use realText(),
 * so that a real normally looks the same in either.
 */
#include "app/formats/osc_types.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace velto {

namespace {

// Writes a fixed text form into `out`; its length.
qsizetype putText(char* out, std::string_view text)
{
    // No NUL is added; callers go by the returned length.
    std::copy(text.begin(), text.end(), out);
    return qsizetype(text.size());
}

// Shortest text that reads back as the same double, always with a fraction
// or an exponent so that a real never looks like a whole number.
qsizetype realText(double value, char* out)
{
    // Handled first: to_chars would give "inf", with neither "." nor "e", and ".0" would be added
    // to it.
    if (std::isnan(value))
        return putText(out, "NaN");
    if (std::isinf(value))
        return putText(out, value > 0 ? "Infinity" : "-Infinity");
    // Two characters are held back for the ".0" below: 60.0 comes out as "60" and grows to "60.0",
    // length 4.
    char* const last = out + kMaxScalarTextChars - 2;
    const auto [end, ec] = std::to_chars(out, last, value);
    if (ec != std::errc())
        return -1;
    qsizetype size = end - out;
    if (std::find_if(out, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
        out[size++] = '.';
        out[size++] = '0';
    }
    return size;
}

} // namespace

// A real is not truncated: 2.7 gives 0, not 2.
qint64 OscArg::toInt() const
{
    if (const auto* v = std::get_if<qint64>(&m_value))
        return *v;
    return 0;
}

double OscArg::toReal() const
{
    if (const auto* v = std::get_if<double>(&m_value))
        return *v;
    // Whole numbers beyond 2^53 may be rounded here.
    if (const auto* v = std::get_if<qint64>(&m_value))
        return static_cast<double>(*v);
    return 0.0;
}

bool OscArg::toBool() const
{
    if (const auto* v = std::get_if<bool>(&m_value))
        return *v;
    return false;
}

const QString& OscArg::toString() const
{
    // Static, because the returned reference must outlive the call.
    static const QString empty;
    if (const auto* v = std::get_if<QString>(&m_value))
        return *v;
    return empty;
}

const QByteArray& OscArg::toBlob() const
{
    static const QByteArray empty;
    if (const auto* v = std::get_if<QByteArray>(&m_value))
        return *v;
    return empty;
}

char OscArg::typeTag() const
{
    switch (kind()) {
    case Kind::integer: return 'i';
    case Kind::real: return 'f';
    case Kind::string: return 's';
    case Kind::blob: return 'b';
    // The tag itself carries the boolean's value, hence two tags for one kind.
    case Kind::boolean: return toBool() ? 'T' : 'F';
    case Kind::null: break;
    }
    return 0;
}

QString OscArg::kindName() const
{
    switch (kind()) {
    case Kind::integer: return QStringLiteral("Integer");
    case Kind::real: return QStringLiteral("Real");
    case Kind::string: return QStringLiteral("String");
    case Kind::blob: return QStringLiteral("Blob");
    case Kind::boolean: return QStringLiteral("Bool");
    case Kind::null: break;
    }
    return QStringLiteral("Null");
}

QString OscArg::toText() const
{
    switch (kind()) {
    case Kind::integer: return QString::number(toInt());
    case Kind::real: {
        char text[kMaxScalarTextChars];
        const qsizetype size = realText(toReal(), text);
        // If the shortest form did not fit, 17 significant digits still identify the double.
        return size < 0 ? QString::number(toReal(), 'g', 17) : QString::fromLatin1(text, size);
    }
    case Kind::string: return toString();
    case Kind::boolean: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::blob: {
        const QByteArray& bytes = std::get<QByteArray>(m_value);
        QString text;
        // Room for two brackets and, per byte, up to three digits and a separator: 17 characters
        // for three bytes, where "[255, 255, 255]" needs 15.
        text.reserve(2 + bytes.size() * 5);
        text += u'[';
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (i)
                text += QStringLiteral(", ");
            // Unsigned, so that byte 0xFF shows as 255 and not -1.
            text += QString::number(static_cast<uchar>(bytes[i]));
        }
        text += u']';
        return text;
    }
    case Kind::null: break;
    }
    return QStringLiteral("null");
}

qsizetype oscScalarText(const OscArg& arg, char* out)
{
    switch (arg.kind()) {
    // The error code can be ignored: the longest 64-bit number, with its sign, has 20 characters.
    case OscArg::Kind::integer: return std::to_chars(out, out + kMaxScalarTextChars, arg.toInt()).ptr - out;
    case OscArg::Kind::real: return realText(arg.toReal(), out);
    case OscArg::Kind::boolean: return putText(out, arg.toBool() ? "true" : "false");
    case OscArg::Kind::null: return putText(out, "null");
    case OscArg::Kind::string:
    case OscArg::Kind::blob: break;
    }
    // `out` is left untouched for these kinds.
    return -1;
}

// An empty list gives an empty text. Strings are not quoted, so one containing ", " looks like two
// arguments.
QString oscArgsText(const OscArgs& args)
{
    QString text;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i)
            text += QStringLiteral(", ");
        text += args[i].toText();
    }
    return text;
}

} // namespace velto
