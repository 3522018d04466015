#include "app/link/discovery_recents.h"

#include "app/link/discovery_defaults.h"

#include <QSettings>

namespace velto {
namespace {

std::optional<int> portFrom(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

QSettings store()
{
    return QSettings(kSettingsOrganisation, kSettingsApplication);
}

} // namespace

QString formatEndpoint(const QString& host, int port)
{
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

std::optional<Endpoint> parseRecentEndpoint(const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    QString host;
    int port = kDefaultDevicePort;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close <= 1)
            return std::nullopt;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (rest.startsWith(QLatin1Char(':'))) {
            if (const auto p = portFrom(rest.mid(1)))
                port = *p;
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        const auto p = portFrom(text.mid(colon + 1));
        if (!p)
            return std::nullopt;
        host = text.left(colon);
        port = *p;
    } else {
        host = text;
    }
    host = withoutTrailingDots(host);
    if (host.isEmpty())
        return std::nullopt;
    return Endpoint{host, port};
}

QStringList withRecent(QStringList list, const QString& text)
{
    list.removeAll(text);
    list.prepend(text);
    // A list edited by hand may be longer than ours ever gets; keep the cap.
    while (list.size() > kMaxRecentEndpoints)
        list.removeLast();
    return list;
}

namespace recent_endpoints {

QStringList load()
{
    return store().value(kRecentEndpointsKey).toStringList();
}

QStringList save(const QString& host, int port)
{
    QSettings settings = store();
    settings.sync();
    const QStringList list = withRecent(settings.value(kRecentEndpointsKey).toStringList(), formatEndpoint(host, port));
    settings.setValue(kRecentEndpointsKey, list);
    settings.sync();
    return list;
}

} // namespace recent_endpoints

} // namespace velto
