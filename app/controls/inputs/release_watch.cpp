/*
 * Queues the callback from an event filter that consumes nothing.
 */
#include "app/controls/inputs/release_watch.h"

#include <QEvent>
#include <QWidget>

namespace velto {

ReleaseWatch::ReleaseWatch(QWidget* watched, std::function<void()> then)
    : QObject(watched)
    , m_then(std::move(then))
{
    watched->installEventFilter(this);
}

bool ReleaseWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::TouchEnd ||
         event->type() == QEvent::TouchCancel)) {
        // A filter runs before the widget's own handler, so the call waits in the queue; it is
        // dropped if this object dies first.
        QMetaObject::invokeMethod(this, m_then, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velto
