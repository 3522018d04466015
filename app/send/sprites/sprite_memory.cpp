#include "app/send/sprites/sprite_memory.h"

namespace velto {

SpriteMemory& SpriteMemory::instance()
{
    static SpriteMemory memory;
    return memory;
}

QString SpriteMemory::key(int send, int region)
{
    return QStringLiteral("%1/%2").arg(send).arg(region);
}

std::optional<int> SpriteMemory::copper(const QString& k) const
{
    const auto it = m_copper.constFind(k);
    if (it == m_copper.constEnd())
        return std::nullopt;
    return *it;
}

void SpriteMemory::setCopper(const QString& k, std::optional<int> entry)
{
    if (entry)
        m_copper.insert(k, *entry);
    else
        m_copper.remove(k);
}

void SpriteMemory::clearShowState()
{
    m_live.clear();
    m_scale.clear();
    m_copper.clear();
}

void SpriteMemory::resetForTesting()
{
    *this = SpriteMemory();
}

} // namespace velto
