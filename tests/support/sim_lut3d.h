#pragma once

// Send 1's imported 3D LUT for the simulator, beside the flash family whose
// image holds the "LUT3" blob at 0xFE0000. Replies go back on the request's
// own address:
//   /send/1/color/lut3d/apply  []  -> [0] and the blob in flash becomes the
//                                     active LUT; [-1] when it is no "LUT3"
//   /send/1/color/lut3d/status []  -> [active (1 or 0), name]
//   /send/1/color/lut3d/enable [i] -> no reply; 0 switches the LUT off
#include "tests/support/device_sim.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace velto::sim {

class SimFlash;

class SimLut3d : public QObject {
    Q_OBJECT
public:
    static constexpr int kAddress = 0xFE0000;
    static constexpr int kBlobSize = 29518;

    SimLut3d(SimFlash* flash, QObject* parent = nullptr);

    bool active() const { return m_active; }
    const QString& name() const { return m_name; }
    // As if a LUT had been applied earlier.
    void setActive(bool active, const QString& name = {});
    int applies() const { return m_applies; }
    // Status requests go unanswered.
    void setStatusSilent(bool silent) { m_statusSilent = silent; }

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    QPointer<SimFlash> m_flash;
    bool m_active = false;
    QString m_name;
    int m_applies = 0;
    bool m_statusSilent = false;
};

// Adds the family to `sim`; it belongs to the simulator.
SimLut3d* installLut3dHandlers(DeviceSim& sim, SimFlash* flash);

} // namespace velto::sim
