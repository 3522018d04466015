/*
 * Turns resizes, unit changes and one further event, chosen at construction, into calls of the
 * subclass's place.
 */
#include "app/controls/layout/placing_widget.h"

#include "app/controls/layout/grid_provider.h"

namespace velto {

PlacingWidget::PlacingWidget(QWidget* parent, Also also)
    : QWidget(parent)
    , m_also(also)
{
}

bool PlacingWidget::event(QEvent* event)
{
    const bool uChanged = event->type() == GridProvider::changeEventType();
    if (m_also == Also::childHint && (uChanged || event->type() == QEvent::LayoutRequest)) {
        updateGeometry();
        place();
    } else if (m_also == Also::newParent && (uChanged || event->type() == QEvent::ParentChange)) {
        place();
    }
    // Every event still goes on to QWidget, which is what dispatches a resize to resizeEvent.
    return QWidget::event(event);
}

void PlacingWidget::resizeEvent(QResizeEvent*)
{
    place();
}

} // namespace velto
