#include "app/shell/my_home_page.h"

#include "app/controls/surfaces/lighting_settings.h"
#include "app/shell/network_connection_section.h"
#include "app/shell/disconnected_overlay.h"
#include "app/link/discovery.h"
#include "app/shell/nav_rail.h"
#include "app/link/network.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"
#include "app/shell/page_destinations.h"
#include "app/controls/common/palette.h"
#include "app/controls/layout/placing_widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <functional>
#include <utility>

namespace velto {
namespace {

const QColor kSurface(palette::kSurface);

// The page area's backdrop: the theme's surface colour.
class PageArea : public PlacingWidget {
public:
    using PlacingWidget::PlacingWidget;
    QPointer<QWidget> dim;
    QPointer<QWidget> overlay;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kSurface);
    }
    void place() override
    {
        if (dim)
            dim->setGeometry(rect());
        if (overlay)
            overlay->setGeometry(rect());
    }
};

// Runs `then` on the turn after the first widget of `watched`'s window is
// painted on screen, when that frame is done. A frame drawn off screen
// before the window shows does not count: the window is to show it first.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget* watched, std::function<void()> then)
        : QObject(watched)
        , m_watched(watched)
        , m_then(std::move(then))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QWidget* window = m_watched->window();
        if (event->type() == QEvent::Paint && object->isWidgetType() && window->isVisible()
            && static_cast<QWidget*>(object)->window() == window) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, m_watched, std::move(m_then));
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_watched;
    std::function<void()> m_then;
};

} // namespace

// The pages' dimming: the surface laid over them at 1 - opacity, the same
// picture as the pages drawn at that opacity on the surface. A graphics
// effect on the pages left what was over them on screen (and wrong colours
// around their scroll areas) until another page was shown.
class PageDim : public QWidget {
public:
    explicit PageDim(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity)
    {
        m_opacity = std::clamp(opacity, 0.0, 1.0);
        // Nothing to lay over the pages at full opacity.
        setVisible(m_opacity < 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor wash = kSurface;
        wash.setAlphaF(float(1.0 - m_opacity));
        QPainter(this).fillRect(rect(), wash);
    }

private:
    qreal m_opacity = 1.0;
};

MyHomePage::MyHomePage(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_rail = new NeumorphicNavRail(this);
    auto* railColumn = new QVBoxLayout(m_rail);
    railColumn->setContentsMargins(0, 0, 0, 0);
    railColumn->setSpacing(0);
    railColumn->addWidget(new NetworkConnectionSection(m_rail));
    railColumn->addWidget(new FadedRailDivider(m_rail));
    for (int i = 0; i < int(pageDestinations().size()); ++i) {
        auto* d = new RailDestination(i, m_rail);
        connect(d, &RailDestination::activated, this, &MyHomePage::select);
        m_destinations << d;
        railColumn->addWidget(d);
    }
    railColumn->addStretch(1);
    m_banner = new DemoModeBanner(m_rail);
    railColumn->addWidget(m_banner);
    row->addWidget(m_rail);

    auto* area = new PageArea(this);
    m_pageArea = area;
    auto* areaLayout = new QVBoxLayout(m_pageArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(m_pageArea);
    // The first page and the log's state are there for the first frame; the
    // rest stand in empty until then (buildPages).
    for (int i = 0; i < int(pageDestinations().size()); ++i)
        m_stack->addWidget(builtWithScreen(i) ? pageDestinations()[size_t(i)].makePage(m_stack) : new QWidget(m_stack));
    areaLayout->addWidget(m_stack);
    // Over the pages, under the overlay.
    m_dim = new PageDim(m_pageArea);
    area->dim = m_dim;
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, m_dim,
            [dim = m_dim](const QVariant& value) { dim->setOpacity(value.toReal()); });
    row->addWidget(m_pageArea, 1);

    m_overlay = new DisconnectedScrim(m_pageArea);
    area->overlay = m_overlay;

    // Every page built binds now, shown or not, with each control in its place.
    OscBinding::bindTree(m_stack);
    new FirstPaintWatch(this, [this] { buildPages(); });

    auto* network = SharedObjects::find<Network>(this);
    auto* discovery = SharedObjects::find<VeltoDiscovery>(this);
    if (network && discovery) {
        // Nothing reaches the registry before every page has registered its
        // addresses and can send its queries on connection.
        if (network->isConnected() || network->isConnecting())
            buildPages();
        connect(network, &Network::changed, this, &MyHomePage::buildPages, Qt::SingleShotConnection);
        connect(network, &Network::changed, this, &MyHomePage::refresh);
        connect(discovery, &VeltoDiscovery::changed, this, &MyHomePage::refresh);
        connect(SharedObjects::find<LightingSettings>(this), &LightingSettings::changed, m_rail,
                qOverload<>(&QWidget::update));
        connect(m_banner, &DemoModeBanner::tapped, discovery, &VeltoDiscovery::exitDemoMode);
    }
    m_extended = width() >= kWideFrom;
    select(0);
    refresh();
    // The first state shows without a fade.
    m_fade->stop();
    m_dim->setOpacity(m_opacityTarget);
}

bool MyHomePage::isDimmed() const
{
    const auto* network = SharedObjects::find<Network>(this);
    const auto* discovery = SharedObjects::find<VeltoDiscovery>(this);
    if (!network || !discovery)
        return true;
    return !network->isConnected() && !discovery->demoMode();
}

int MyHomePage::railWidth() const
{
    return m_extended ? kExtendedRailWidth : kCollapsedRailWidth;
}

QWidget* MyHomePage::page(int index)
{
    buildPages();
    return m_stack->widget(index);
}

bool MyHomePage::builtWithScreen(int index)
{
    return index == 0 || index == kOscLogIndex;
}

void MyHomePage::buildPages()
{
    if (m_allBuilt)
        return;
    m_allBuilt = true;
    for (int i = 0; i < m_stack->count(); ++i) {
        if (builtWithScreen(i))
            continue;
        QWidget* stand = m_stack->widget(i);
        QWidget* page = pageDestinations()[size_t(i)].makePage(m_stack);
        m_stack->insertWidget(i, page);
        m_stack->removeWidget(stand);
        delete stand;
        OscBinding::bindTree(page);
        setPageActive(page, i == m_selected);
    }
    m_stack->setCurrentIndex(m_selected);
}

QWidget* MyHomePage::demoBanner() const
{
    return m_banner;
}

qreal MyHomePage::pageOpacity() const
{
    return m_dim->opacity();
}

void MyHomePage::select(int index)
{
    m_selected = std::clamp(index, 0, int(pageDestinations().size()) - 1);
    if (!builtWithScreen(m_selected))
        buildPages();
    m_stack->setCurrentIndex(m_selected);
    for (int i = 0; i < m_destinations.size(); ++i)
        m_destinations[i]->setSelected(i == m_selected);
    for (int i : {kSetupIndex, kFilesIndex, kOscLogIndex})
        setPageActive(m_stack->widget(i), i == m_selected);
}

void MyHomePage::refresh()
{
    const auto* discovery = SharedObjects::find<VeltoDiscovery>(this);
    const bool demo = discovery && discovery->demoMode();
    const bool dimmed = isDimmed();

    m_rail->setFixedWidth(railWidth());
    for (auto* d : m_destinations)
        d->setExtended(m_extended);
    m_banner->setVisible(demo);

    const qreal target = dimmed ? kDimmedOpacity : 1.0;
    if (target != m_opacityTarget) {
        m_opacityTarget = target;
        m_fade->stop();
        m_fade->setStartValue(m_dim->opacity());
        m_fade->setEndValue(target);
        m_fade->start();
    }
    m_dim->setGeometry(m_pageArea->rect());
    m_overlay->setVisible(dimmed);
    if (dimmed)
        m_overlay->raise();
    m_overlay->setGeometry(m_pageArea->rect());
    // The rail repaints where what it shows changed (its width, the labels,
    // the banner); every "/ack" of the device comes here, and a whole
    // rail's paint for it would draw the same pixels again.
}

void MyHomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool extended = width() >= kWideFrom;
    if (extended != m_extended) {
        m_extended = extended;
        refresh();
    }
}

} // namespace velto
