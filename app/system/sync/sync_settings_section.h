#pragma once

#include "app/controls/card/labeled_card.h"
#include "app/formats/osc_types.h"
#include "app/link/osc_subscription.h"
#include "app/system/sync/return_sync.h"

namespace velto {

class AppButton;
class OscBinding;
class SyncTile;

// The "Return Sync" card: where the return path takes its sync from (one
// tile per mode) and whether the analog sends are genlocked to the return.
// A choice is sent and echoed at once, so every card that follows the sync
// mode updates in the same turn. Received modes are lower-cased; genlock
// takes only a boolean.
class SyncSettingsSection : public LabeledCard {
    Q_OBJECT
public:
    inline static const QString& kSyncMode = ReturnSync::kSyncMode;
    inline static const QString& kDacGenlock = ReturnSync::kDacGenlock;
    inline static const QString& kLocked = ReturnSync::kLocked;
    inline static const QString kComponent = QStringLiteral("component");
    inline static const QString kExternal = QStringLiteral("external");

    explicit SyncSettingsSection(QWidget* parent = nullptr);
    ~SyncSettingsSection() override;

    const QString& syncMode() const { return m_sync.mode; }
    bool dacGenlock() const { return m_sync.genlock; }
    bool dacGenlockEnabled() const { return m_sync.mode != kLocked; }

    SyncTile* lockedTile() const { return m_locked; }
    SyncTile* componentTile() const { return m_component; }
    SyncTile* externalTile() const { return m_external; }
    AppButton* genlockButton() const { return m_genlock; }

    void selectSyncMode(const QString& mode);
    void toggleGenlock();

private:
    void refresh();

    ReturnSync m_sync;
    OscBinding* m_binding;
    SyncTile* m_locked;
    SyncTile* m_component;
    SyncTile* m_external;
    AppButton* m_genlock;
    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
};

} // namespace velto
