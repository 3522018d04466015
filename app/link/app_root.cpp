/*
 * Root widget that holds the content and shares one settings object with the widgets below, which
 * find the root through their parents.
 */
#include "app/link/app_root.h"

#include "app/controls/lighting_settings.h"
#include "app/link/discovery.h"

#include <QVBoxLayout>

namespace velto {

AppRoot::AppRoot(Network* network, QWidget* parent)
    : QWidget(parent)
    , m_network(network)
    , m_discovery(new VeltoDiscovery(network, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

AppRoot::~AppRoot() = default;

LightingSettings* AppRoot::lighting()
{
    // Created on the first request; later calls return the same object.
    if (!m_lighting)
        m_lighting = new LightingSettings(this);
    return m_lighting;
}

void AppRoot::setContent(QWidget* content)
{
    layout()->addWidget(content);
}

AppRoot* AppRoot::of(const QWidget* w)
{
    // The search starts at the widget itself, so a root finds itself.
    for (auto* p = const_cast<QWidget*>(w); p; p = p->parentWidget()) {
        if (auto* root = qobject_cast<AppRoot*>(p))
            return root;
    }
    return nullptr;
}

} // namespace velto
