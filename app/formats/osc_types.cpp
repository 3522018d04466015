#include "app/formats/osc_types.h"

#include <QStringList>

#include <charconv>
#include <cmath>

namespace velto {

namespace {

// Shortest text that reads back as the same double, always with a fraction
// or an exponent so that a real never looks like a whole number.
QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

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
    case Kind::real: return realText(toReal());
    case Kind::string: return toString();
    case Kind::boolean: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::blob: {
        const QByteArray& bytes = std::get<QByteArray>(m_value);
        QString text;
        text.reserve(2 + bytes.size() * 5);
        text += u'[';
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (i)
                text += QStringLiteral(", ");
            text += QString::number(static_cast<uchar>(bytes[i]));
        }
        text += u']';
        return text;
    }
    case Kind::null: break;
    }
    return QStringLiteral("null");
}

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
