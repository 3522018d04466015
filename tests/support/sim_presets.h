#pragma once

// The device's preset family for the simulator: "/assets/presets/count",
// "info", "save", "load" and "reset" over a small in-memory store of 36
// slots. Replies go back on the request's own address:
//   count []             -> [n]
//   info [i]             -> [i, slot, name, scope, size]; past the end [i, -1, "", "", 0]
//   save [scope, name]   -> [scope, name, size]; negative size on failure
//   load [name]          -> [name, applied]; -1 when there is no such preset
//   reset [scope]        -> no reply
#include "tests/support/device_sim.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velto::sim {

struct SimPreset {
    int slot = 0;
    QString name;
    QString scope;
    int size = 0;
};

class SimPresetStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 36;
    static constexpr int kMaxName = 31;
    // Failure codes of a save.
    static constexpr int kBadRequest = -1;
    static constexpr int kBadName = -2;
    static constexpr int kFull = -3;

    explicit SimPresetStore(QObject* parent = nullptr);

    // The stored presets, in the order info lists them (slot order).
    QList<SimPreset> presets() const;
    // Stores a preset as a save would; returns its size or a failure code.
    int add(const QString& scope, const QString& name);
    void clear() { m_presets.clear(); }

    // What the device was asked to do, in order.
    const QStringList& resets() const { return m_resets; }
    const QStringList& loads() const { return m_loads; }

    // Replies wait this long (on top of the simulator's own delay).
    void setReplyDelayMs(int ms) { m_delayMs = ms; }
    // Requests on these addresses get no reply at all.
    void setSilent(const QString& address, bool silent);
    // Every save answers with this code instead of storing.
    void setForcedSaveCode(std::optional<int> code) { m_forcedSaveCode = code; }

    // The most requests that were waiting for their replies at one time.
    int maxOutstanding() const { return m_maxOutstanding; }
    // Replies still waiting for their delay.
    int outstanding() const { return m_outstanding; }

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    void answer(DeviceSim& sim, const SimMessage& request, const QVariantList& args);
    int freeSlot() const;

    QList<SimPreset> m_presets;
    QStringList m_resets;
    QStringList m_loads;
    QSet<QString> m_silent;
    std::optional<int> m_forcedSaveCode;
    int m_delayMs = 0;
    int m_outstanding = 0;
    int m_maxOutstanding = 0;
};

// Adds the preset family to `sim`; the store belongs to the simulator.
SimPresetStore* installPresetHandlers(DeviceSim& sim);

} // namespace velto::sim
