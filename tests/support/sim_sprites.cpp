/*
 * Decodes the sprite store from the flash image afresh on each call, so later flash writes are
 * seen at once, and logs live palette and copper messages in arrival order.
 */
#include "tests/support/sim_sprites.h"
#include "tests/support/sim_values.h"

#include <QPointer>

namespace velto::sim {

QList<SimSprite> SimSprites::stored() const
{
    const int base = SimFlash::kSpriteRegion;
    const QByteArray header = m_flash->bytes(base, 12);
    // Byte 4 must be 1; the entry count sits at offset 6, and the 96-byte entries start at 12, so
    // entry 2 is at base + 204.
    if (!header.startsWith("SPRT") || header[4] != 1)
        return {};
    const int n = int(le(header, 6, 2));
    QList<SimSprite> out;
    for (int i = 0; i < n; ++i) {
        const QByteArray e = m_flash->bytes(base + 12 + i * 96, 96);
        SimSprite s;
        // Reading through constData() ends the name at its first NUL, or after 16 characters.
        s.name = QString::fromLatin1(e.left(16).constData());
        s.width = int(le(e, 16, 2));
        s.height = int(le(e, 18, 2));
        s.pixelAddress = le(e, 20, 4);
        s.palette = e.mid(28, 64);
        // The pixel address counts from the start of the flash, not of the store.
        s.pixels = m_flash->bytes(int(s.pixelAddress), int(le(e, 24, 4)));
        out << s;
    }
    return out;
}

void SimSprites::seed(const QByteArray& store)
{
    m_flash->setBytes(SimFlash::kSpriteRegion, store);
}

bool SimSprites::handle(DeviceSim&, const SimMessage& m)
{
    if (m.address == QLatin1String("/assets/sprites/palette")) {
        m_palettes << m.args;
        return true;
    }
    if (m.address == QLatin1String("/assets/sprites/copper")) {
        m_coppers << m.args;
        return true;
    }
    return false;
}

SimSprites* installSpriteHandlers(DeviceSim& sim, SimFlash* flash)
{
    auto* sprites = new SimSprites(flash, &sim);
    QPointer<SimSprites> guard(sprites);
    sim.addHandler(QStringLiteral("/assets/sprites/"),
                   [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); });
    return sprites;
}

} // namespace velto::sim
