/*
 * Runs the subclass's placeChildren() before QWidget handles a grid or parent change; resizes come
 * through QWidget's dispatch to resizeEvent().
 */
#include "app/send/sources/self_placing_widget.h"

#include "app/controls/layout/grid_provider.h"

namespace velto {

bool SelfPlacingWidget::event(QEvent* event)
{
    if (event->type() == GridProvider::changeEventType() || event->type() == QEvent::ParentChange)
        placeChildren();
    return QWidget::event(event);
}

void SelfPlacingWidget::resizeEvent(QResizeEvent*)
{
    placeChildren();
}

} // namespace velto
