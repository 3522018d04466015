/*
 * Picks out by type the events after which a widget should read its tokens again.
 */
#include "app/controls/layout/token_events.h"

#include "app/controls/layout/grid_provider.h"

namespace velto {

bool mayChangeTokens(const QEvent* event)
{
    return event->type() == QEvent::Polish || event->type() == QEvent::ParentChange
        || event->type() == GridProvider::changeEventType();
}

} // namespace velto
