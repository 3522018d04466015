/*
 * Checks host names and IPv4 settings, returning the message for the first problem found or
 * nothing. Addresses and netmasks share one parser that turns the dotted text into a 32-bit
 * number, which the netmask check then examines bit by bit. The typing filters judge single
 * characters, so a text such as "1..2" gets past them and is caught by the full checks.
 */
#include "app/system/setup/network_validation.h"

#include <QRegularExpression>
#include <QStringList>

namespace velto::netcheck {
namespace {

const QString kBadIpv4 = QStringLiteral("Enter a valid IPv4 address");

// The four parts of a dotted address, or the message why not.
std::optional<QString> parts(const QString& text, quint32* value)
{
    // The split keeps empty parts: "1..2.3" has four parts and fails on the empty one below, while
    // "10.0.1" fails on the count.
    const QStringList p = text.trimmed().split(u'.');
    if (p.size() != 4)
        return kBadIpv4;
    quint32 v = 0;
    for (const QString& part : p) {
        if (part.isEmpty())
            return kBadIpv4;
        // Compared by range, since QChar::isDigit() also accepts the digits of other scripts.
        for (QChar c : part)
            if (c < u'0' || c > u'9')
                return kBadIpv4;
        // Leading zeros do not change the value; past three significant
        // digits it is out of range (and would overflow the conversion).
        qsizetype first = 0;
        // Stops before the last character, so "000" is reduced to "0" and not to nothing.
        while (first < part.size() - 1 && part[first] == u'0')
            ++first;
        const QString significant = part.mid(first);
        // "0300" is reduced to "300" and fails the range test; "1234" has four significant digits
        // and is given 256, which fails as well.
        const int n = significant.size() <= 3 ? significant.toInt() : 256;
        if (n > 255)
            return kBadIpv4;
        // Tested after the range, so "010" gets this message but "0300" is reported as invalid.
        if (part.size() >= 2 && part.startsWith(u'0'))
            return QStringLiteral("Avoid leading zeros");
        v = (v << 8) | quint32(n);
    }
    if (value)
        *value = v;
    return std::nullopt;
}

} // namespace

std::optional<QString> hostname(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Hostname is required");
    if (t.size() > 253)
        return QStringLiteral("Hostname is too long");
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9-]+$"));
    for (const QString& l : t.split(u'.')) {
        // Catches a dot at either end and two in a row, so "host." is refused.
        if (l.isEmpty())
            return QStringLiteral("Enter a valid hostname");
        if (l.size() > 63)
            return QStringLiteral("Hostname label is too long");
        if (l.startsWith(u'-') || l.endsWith(u'-'))
            return QStringLiteral("Hostname labels cannot start/end with -");
        if (!label.match(l).hasMatch())
            return QStringLiteral("Enter a valid hostname");
    }
    return std::nullopt;
}

std::optional<QString> ipv4(const QString& text, const QString& name, bool dhcp)
{
    if (dhcp)
        return std::nullopt;
    // Handled before parts(), which would call a blank field invalid instead of required.
    if (text.trimmed().isEmpty())
        return name + QStringLiteral(" is required");
    return parts(text, nullptr);
}

std::optional<QString> netmask(const QString& text, bool dhcp)
{
    if (dhcp)
        return std::nullopt;
    if (text.trimmed().isEmpty())
        return QStringLiteral("Netmask is required");
    quint32 m = 0;
    if (auto error = parts(text, &m))
        return error;
    // All zeros and all ones would both pass the bit test below, so they are refused here.
    if (m == 0 || m == 0xFFFFFFFFu)
        return QStringLiteral("Use a valid subnet mask");
    const quint32 inv = ~m;
    if ((inv & (inv + 1)) != 0)
        return QStringLiteral("Netmask must be contiguous");
    return std::nullopt;
}

bool hostnameAllowed(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'-';
}

bool ipv4Allowed(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.';
}

} // namespace velto::netcheck
