/*
 * Sets up the objects shared by the widgets below and keeps keyboard focus from landing in a field
 * when the window is activated. The constructor registers the clock, network and discovery at once
 * and the others as factories. For focus, watchWindow keeps m_window equal to the current
 * top-level window, and activation reaches holdFocusIfNone through event() or eventFilter().
 */
#include "app/shell/app_root.h"

#include "app/controls/surfaces/lighting_settings.h"
#include "app/link/discovery.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/shared_objects.h"
#include "app/send/sprites/sprite_memory.h"
#include "app/storage/font_catalog.h"

#include <QEvent>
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
    // The factory runs at first use and gives the object this root as its parent, which then
    // deletes it.
    m_shared->provideLazily<LightingSettings>([this] { return new LightingSettings(this); });
    m_shared->provideLazily<FontCatalog>([this] { return new FontCatalog(this); });
    m_shared->provideLazily<SpriteMemory>([this] { return new SpriteMemory(this); });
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

bool AppRoot::event(QEvent* e)
{
    // The top-level window can differ after either event, so the filter is checked again.
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange)
        watchWindow();
    if (e->type() == QEvent::WindowActivate && isWindow())
        holdFocusIfNone();
    return QWidget::event(e);
}

void AppRoot::watchWindow()
{
    // The same window needs no second filter.
    if (window() == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window();
    // When the root is the window itself, event() already sees the activation.
    if (m_window != this)
        m_window->installEventFilter(this);
}

bool AppRoot::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_window && e->type() == QEvent::WindowActivate)
        holdFocusIfNone();
    return QWidget::eventFilter(watched, e);
}

void AppRoot::holdFocusIfNone()
{
    // A window activated with no focus holder gives the focus to the first
    // field of its tab chain; the root holds it instead, and keys typed then
    // reach no field.
    const QWidget* focus = window()->focusWidget();
    // A hidden focus widget counts as none. A visible one keeps its focus.
    if (!focus || !focus->isVisible())
        setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace velto
