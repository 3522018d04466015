#pragma once

// The device's settings families for the simulator: the network settings
// and the front panel.
//   /network/hostname|dhcp|ip|netmask|router [value]  stored
//   /network/apply [1]                                 takes the stored values as the applied ones
//   /device/led_brightness []  -> [brightness]         (a value sets it)
//   /device/buttons_locked []  -> [T|F]                (a value sets it)
// Front-panel faults: no answer to a query, answers held back until
// released (late), an answer with no arguments (short).
#include "tests/support/device_sim.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

namespace velto::sim {

class SimDeviceSettings : public QObject {
    Q_OBJECT
public:
    enum class Fault { none, never, late, shortReply };

    explicit SimDeviceSettings(QObject* parent = nullptr);

    void setBrightness(double value) { m_brightness = value; }
    void setLocked(bool value) { m_locked = value; }
    double brightness() const { return m_brightness; }
    bool locked() const { return m_locked; }
    void setQueryFault(Fault fault) { m_fault = fault; }
    void releaseHeld();

    // The addresses of every message of these families, in arrival order;
    // queries are marked with a trailing "?".
    const QStringList& log() const { return m_log; }
    // The network values stored so far, and those an apply took.
    QVariant stored(const QString& key) const { return m_network.value(key); }
    const std::optional<QHash<QString, QVariant>>& applied() const { return m_applied; }

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    void answer(DeviceSim& sim, const SimMessage& message, const QVariantList& args);

    double m_brightness = 80;
    bool m_locked = false;
    Fault m_fault = Fault::none;
    QStringList m_log;
    QHash<QString, QVariant> m_network;
    std::optional<QHash<QString, QVariant>> m_applied;
    DeviceSim* m_sim = nullptr;
    QList<std::pair<SimMessage, QVariantList>> m_held;
};

// Adds both families to `sim`; they belong to the simulator.
SimDeviceSettings* installDeviceSettingsHandlers(DeviceSim& sim);

} // namespace velto::sim
