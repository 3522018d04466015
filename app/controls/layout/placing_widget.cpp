#include "app/controls/layout/placing_widget.h"

#include "app/controls/layout/grid_provider.h"

namespace velto {

bool PlacingWidget::event(QEvent* event)
{
    if (event->type() == GridProvider::changeEventType() || event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void PlacingWidget::resizeEvent(QResizeEvent*)
{
    place();
}

} // namespace velto
