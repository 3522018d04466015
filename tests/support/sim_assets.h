#pragma once

// What the device tells the Files page about its flash, read from the
// simulator's flash image the way the device reads it:
//   "/assets/usage" []               -> one reply per region: [name, used bytes, 0]
//   "/assets/fonts/count" []         -> [fonts in the "VETF" store]
//   "/assets/fonts/entry" [i]        -> [i, family, variant, offset, length]; [i] past the end
//   "/assets/fonts/info" [i]         -> [i, "family␟variant␟sizes"], when sizes are set
//   "/assets/presets/count" []       -> [slots holding a "PRST" image]
//   "/assets/presets/info" [i]       -> [i, slot, name, scope, payload size]; [i, -1, "", "", 0] past the end
//   "/assets/presets/save" [s, n]    -> [s, n, image size]; the image goes into the first free slot, -3 when full
//   "/assets/presets/load" [n]       -> [n, messages applied]; -1 when there is no such preset
//   "/assets/presets/rename" [o, n]  -> [o, n, 0]; -1 when there is no such preset
//   "/assets/presets/delete" [n]     -> [n]; the slot is erased
// A preset image is "PRST", the payload size (u32), the name (32 bytes) and
// the scope (64 bytes), then the payload.
#include "app/link/network_clock.h"
#include "tests/support/device_sim.h"
#include "tests/support/sim_flash.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velto::sim {

class SimAssets : public QObject {
    Q_OBJECT
public:
    SimAssets(SimFlash* flash, QObject* parent = nullptr) : QObject(parent), m_flash(flash) {}

    // A preset image as the device stores it.
    static QByteArray presetImage(const QString& name, const QString& scope, int payloadSize);
    // Puts a preset straight into `slot`.
    void putPreset(int slot, const QString& name, const QString& scope, int payloadSize);
    // The name in `slot`, or nothing when it holds no preset.
    std::optional<QString> presetIn(int slot) const;

    // Usage replies as given instead of from the flash.
    void setUsageReplies(const QList<QVariantList>& replies) { m_usage = replies; }
    // Entry `index` answers with `reply` instead.
    void setFontEntryOverride(int index, const QVariantList& reply);
    // "/assets/fonts/count" or "/assets/presets/count" answers with `reply` instead.
    void setCountOverride(const QString& address, const QVariantList& reply) { m_countOverrides.insert(address, reply); }
    const QStringList& loads() const { return m_loads; }
    // Faults of the requests for one place ("/assets/fonts/entry" or
    // "/assets/presets/info" with `index` first): its first reply comes
    // `late` on the fault clock, its first request is lost, or no request
    // for it is ever answered.
    void setFaultClock(std::shared_ptr<velto::NetworkClock> clock) { m_faultClock = std::move(clock); }
    void delayFirstReply(const QString& address, int index, std::chrono::milliseconds late);
    void loseFirstRequest(const QString& address, int index) { m_lost.insert({address, index}); }
    void silencePlace(const QString& address, int index) { m_silentPlaces.insert({address, index}); }
    // Also answers "/assets/fonts/info" [i] -> [i, "family␟variant␟sizes"]
    // from the store, every font rendered in `sizes` (the simulator program's
    // catalogue; suites that set their own use SimFonts instead).
    void setFontInfoSizes(const QString& sizes) { m_infoSizes = sizes; }

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    using Place = std::pair<QString, int>;
    void answerPlace(DeviceSim& sim, const SimMessage& request, const QVariantList& args);
    QList<QVariantList> usageFromFlash() const;
    QList<int> presetSlots() const;

    SimFlash* m_flash;
    std::optional<QList<QVariantList>> m_usage;
    QHash<int, QVariantList> m_entryOverrides;
    QHash<QString, QVariantList> m_countOverrides;
    QStringList m_loads;
    QString m_infoSizes;
    std::shared_ptr<velto::NetworkClock> m_faultClock;
    QSet<Place> m_lost;
    QSet<Place> m_silentPlaces;
    QHash<Place, std::chrono::milliseconds> m_late;
    std::vector<std::unique_ptr<velto::NetworkTimer>> m_lateTimers;
};

// Adds the family to `sim`, over the flash of `flash`.
SimAssets* installAssetHandlers(DeviceSim& sim, SimFlash* flash);

} // namespace velto::sim
