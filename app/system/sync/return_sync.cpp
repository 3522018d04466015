/*
 * Two listeners feed the mode and genlock values: each drops a message whose first argument is
 * absent or of the wrong type, else stores the value before calling `changed`.
 */
#include "app/system/sync/return_sync.h"

#include "app/link/osc_registry.h"

namespace velto {

void ReturnSync::follow(OscSubscriptions& listeners, std::function<void()> changed)
{
    auto& registry = OscRegistry::instance();
    registry.registerAddress(kSyncMode);
    registry.registerAddress(kDacGenlock);
    // Both listeners capture `this`, so the struct must stay in place while they are held.
    listeners.add(kSyncMode, OscListener([this, changed](const OscArgs& args) {
        if (args.isEmpty() || !args.first().isString())
            return;
        mode = args.first().toString().toLower();
        changed();
    }));
    listeners.add(kDacGenlock, OscListener([this, changed](const OscArgs& args) {
        if (args.isEmpty() || !args.first().isBool())
            return;
        genlock = args.first().toBool();
        changed();
    }));
}

} // namespace velto
