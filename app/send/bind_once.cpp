/*
 * Funnels the polish event, the zero timer and direct callers into run(), where a flag drops later
 * calls.
 */
#include "app/send/bind_once.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace velto {

BindOnce::BindOnce(std::function<void()> bind)
    : m_bind(std::move(bind))
{
}

void BindOnce::arm(QWidget* widget)
{
    m_watched = widget;
    widget->installEventFilter(this);
    QTimer::singleShot(0, this, &BindOnce::run);
}

void BindOnce::run()
{
    if (m_ran)
        return;
    // Set before the call, so a binding that reenters run() returns at once.
    m_ran = true;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_bind();
}

bool BindOnce::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish)
        run();
    return QObject::eventFilter(watched, event);
}

} // namespace velto
