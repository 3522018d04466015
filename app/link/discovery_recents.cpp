#include "app/link/discovery_recents.h"

#include "app/link/discovery_defaults.h"

#include <QSettings>

namespace velto {
namespace {

QSettings store()
{
    return QSettings(kSettingsOrganisation, kSettingsApplication);
}

} // namespace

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
