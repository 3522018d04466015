#include "app/shell/app_root.h"

#include "app/controls/surfaces/lighting_settings.h"
#include "app/link/discovery.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/shared_objects.h"
#include "app/storage/font_catalog.h"

#include <QVBoxLayout>

namespace velto {

AppRoot::AppRoot(Network* network, QWidget* parent, std::shared_ptr<NetworkClock> clock)
    : QWidget(parent)
    , m_network(network)
    , m_discovery(new VeltoDiscovery(network, this))
    , m_shared(new SharedObjects(this))
{
    m_shared->provideClock(clock ? std::move(clock) : systemNetworkClock());
    m_shared->provide<Network>(network);
    m_shared->provide<VeltoDiscovery>(m_discovery);
    m_shared->provideLazily<LightingSettings>([this] { return new LightingSettings(this); });
    m_shared->provideLazily<FontCatalog>([this] { return new FontCatalog(this); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

AppRoot::~AppRoot() = default;

LightingSettings* AppRoot::lighting()
{
    return m_shared->get<LightingSettings>();
}

void AppRoot::setContent(QWidget* content)
{
    layout()->addWidget(content);
}

AppRoot* AppRoot::of(const QWidget* w)
{
    for (auto* p = const_cast<QWidget*>(w); p; p = p->parentWidget()) {
        if (auto* root = qobject_cast<AppRoot*>(p))
            return root;
    }
    return nullptr;
}

} // namespace velto
