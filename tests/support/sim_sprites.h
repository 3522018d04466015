#pragma once

// The device's sprite side for the simulator: the "SPRT" store in its flash
// image, read back the way the device reads it, and the live messages
// "/assets/sprites/palette" [send, region, 64-byte blob] and
// "/assets/sprites/copper" [send, region, entry, on], which it records.
#include "tests/support/device_sim.h"
#include "tests/support/sim_flash.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace velto::sim {

struct SimSprite {
    QString name;
    int width = 0;
    int height = 0;
    quint32 pixelAddress = 0;
    QByteArray palette;
    QByteArray pixels;
};

class SimSprites : public QObject {
    Q_OBJECT
public:
    SimSprites(SimFlash* flash, QObject* parent = nullptr) : QObject(parent), m_flash(flash) {}

    // The sprites in the flash image; empty when the store is not valid.
    QList<SimSprite> stored() const;
    // Puts a store straight into the flash image.
    void seed(const QByteArray& store);

    const QList<QVariantList>& palettes() const { return m_palettes; }
    const QList<QVariantList>& coppers() const { return m_coppers; }

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    SimFlash* m_flash;
    QList<QVariantList> m_palettes;
    QList<QVariantList> m_coppers;
};

// Adds the sprite family to `sim`, over the flash of `flash`.
SimSprites* installSpriteHandlers(DeviceSim& sim, SimFlash* flash);

} // namespace velto::sim
