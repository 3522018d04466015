/*
 * Clears the show state in place: slots keep their sprite and position, and remembered regions
 * stay.
 */
#include "app/send/sprites/sprite_memory.h"

namespace velto {

SpriteMemory::SpriteMemory(QObject* parent)
    : QObject(parent)
{
}

void SpriteMemory::clearShowState()
{
    for (Slot& s : m_slots) {
        s.live = false;
        s.scale = 1;
        s.copper.reset();
    }
}

} // namespace velto
