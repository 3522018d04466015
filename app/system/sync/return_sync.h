#pragma once

#include "app/link/osc_subscription.h"

#include <QString>

#include <functional>

namespace velto {

// The return's sync as the device last reported it, for the cards that
// follow it: the sync mode, lower-cased, and whether the sends are genlocked
// to the return. A mode must come as a text and the genlock as a boolean;
// other messages change nothing.
struct ReturnSync {
    inline static const QString kSyncMode = QStringLiteral("/sync_mode");
    inline static const QString kDacGenlock = QStringLiteral("/dac_genlock");
    inline static const QString kLocked = QStringLiteral("locked");

    QString mode = kLocked;
    bool genlock = false;

    // Registers both addresses and keeps the values up to date for as long
    // as `listeners` holds them, calling `changed` after each value taken.
    // The registry's cached values are not read.
    void follow(OscSubscriptions& listeners, std::function<void()> changed);
};

} // namespace velto
