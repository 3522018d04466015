/*
 * Converts between an endpoint's text and its host and port. parseEndpoint tells three shapes
 * apart by a leading bracket and the number of colons, then puts each host through the same
 * trailing-dot and empty checks. formatEndpoint leaves out the default port, which parseEndpoint
 * fills in again.
 */
#include "app/link/endpoint.h"

#include "app/link/discovery_defaults.h"

namespace velto {
namespace {

// Empty text fails the conversion, so "host:" ends as badPort.
std::optional<int> portFrom(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

EndpointParse failed(EndpointError error)
{
    return Failure<EndpointError>{error, {}};
}

} // namespace

EndpointParse parseEndpoint(const QString& raw, EndpointSyntax syntax)
{
    const bool typed = syntax == EndpointSyntax::typed;
    auto part = [typed](const QString& s) { return typed ? s.trimmed() : s; };

    const QString text = raw.trimmed();
    if (text.isEmpty())
        return failed(EndpointError::empty);

    QString host;
    int port = kDefaultDevicePort;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return failed(EndpointError::unclosedBracket);
        // Catches "[]" alone; a typed "[ ]" is trimmed to nothing and ends as noHost.
        if (close == 1)
            return failed(EndpointError::emptyBrackets);
        host = part(text.mid(1, close - 1));
        const QString rest = part(text.mid(close + 1));
        // For "[fe80::1]:9010" the bracket closes at index 8, the rest is ":9010" and the port
        // 9010.
        const std::optional<int> p = rest.startsWith(QLatin1Char(':')) ? portFrom(rest.mid(1)) : std::nullopt;
        if (p)
            port = *p;
        else if (typed && !rest.isEmpty())
            return failed(rest.startsWith(QLatin1Char(':')) ? EndpointError::badPort : EndpointError::textAfterBracket);
    } else if (text.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        const auto p = portFrom(part(text.mid(colon + 1)));
        if (!p)
            return failed(EndpointError::badPort);
        host = part(text.left(colon));
        port = *p;
    } else {
        host = text;
    }
    // Dots go before the empty check, so a lone "." is noHost.
    host = withoutTrailingDots(host);
    if (host.isEmpty())
        return failed(EndpointError::noHost);
    return Endpoint{host, port};
}

QString formatEndpoint(const QString& host, int port)
{
    // A bare IPv6 address needs no brackets here, since two or more colons read back as host only.
    if (port == kDefaultDevicePort)
        return host;
    if (host.contains(QLatin1Char(':')))
        return QStringLiteral("[%1]:%2").arg(host).arg(port);
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

QString withoutTrailingDots(QString host)
{
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

} // namespace velto
