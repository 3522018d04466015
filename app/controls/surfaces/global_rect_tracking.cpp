/*
 * Measures where a widget sits in its window and reports when that rectangle changes. Events on
 * the tracked widget and the process-wide settled() signal both lead to one queued measurement,
 * with m_scheduled merging further requests until it runs. The settle timer is started anew by
 * each metrics change, so settled() follows a quiet spell, not each resize step.
 */
#include "app/controls/surfaces/global_rect_tracking.h"

#include "app/controls/surfaces/lighting_settings.h"
#include "app/link/network_clock.h"
#include "app/link/shared_objects.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace velto {

GlobalRectResizeSignal* GlobalRectResizeSignal::instance()
{
    // The application object owns the instance, so this pointer turns null once that deletes it,
    // and a later call makes a new one.
    static QPointer<GlobalRectResizeSignal> the;
    if (!the)
        the = new GlobalRectResizeSignal(QCoreApplication::instance());
    return the;
}

GlobalRectResizeSignal::GlobalRectResizeSignal(QObject* parent)
    : QObject(parent)
{
    setClock(SharedObjects::clockOf(nullptr));
}

GlobalRectResizeSignal::~GlobalRectResizeSignal() = default;

void GlobalRectResizeSignal::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_clock = std::move(clock);
    m_timer = m_clock->createTimer([this] { emit settled(); });
}

void GlobalRectResizeSignal::handleMetricsChanged(const QWidget* root)
{
    if (root) {
        // The clock is switched before the start below, so the new timer does the counting.
        if (auto clock = SharedObjects::clockOf(root); clock != m_clock)
            setClock(std::move(clock));
    }
    // Restarts a pending one.
    m_timer->start(std::chrono::milliseconds(LightingSettings::kResizeSettleMs), false);
}

GlobalRectTracking::GlobalRectTracking(QWidget* tracked)
    : QObject(tracked)
    , m_widget(tracked)
{
    tracked->installEventFilter(this);
    connect(GlobalRectResizeSignal::instance(), &GlobalRectResizeSignal::settled, this,
            &GlobalRectTracking::scheduleGlobalRectUpdate);
    scheduleGlobalRectUpdate();
}

bool GlobalRectTracking::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Show:
            // The first show measures at once, so a rectangle exists without waiting for the
            // queued pass.
            if (!m_rect)
                updateGlobalRectNow();
            scheduleGlobalRectUpdate();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
            scheduleGlobalRectUpdate();
            break;
        default:
            break;
        }
    }
    return false;
}

void GlobalRectTracking::scheduleGlobalRectUpdate()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Deferred so that a burst of layout changes measures once, after the
    // layout has settled.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a slot on globalRectChanged() can schedule another pass.
            m_scheduled = false;
            updateGlobalRectNow();
        },
        Qt::QueuedConnection);
}

void GlobalRectTracking::updateGlobalRectNow()
{
    // A hidden widget keeps its last rectangle.
    if (!m_widget->isVisible())
        return;
    const QRectF rect(QPointF(m_widget->mapTo(m_widget->window(), QPoint(0, 0))), QSizeF(m_widget->size()));
    if (m_rect == rect)
        return;
    m_rect = rect;
    emit globalRectChanged();
}

} // namespace velto
