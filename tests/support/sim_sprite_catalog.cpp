/*
 * Answers the count and info queries from one list of names that is rebuilt for every request, so
 * a store changed between two requests shows in the next reply. Silencing drops only the reply:
 * the request is still reported as handled.
 */
#include "tests/support/sim_sprite_catalog.h"

#include "tests/support/sim_sprites.h"

#include <QMetaType>
#include <QPointer>

namespace velto::sim {

void SimSpriteCatalog::setSilentIndex(int index, bool silent)
{
    if (silent)
        m_silent.insert(index);
    else
        m_silent.remove(index);
}

QStringList SimSpriteCatalog::names() const
{
    // A set list wins even when it is empty, so a test can get a count of 0 over a filled store.
    if (m_names)
        return *m_names;
    QStringList out;
    if (m_store) {
        for (const SimSprite& s : m_store->stored())
            out << s.name;
    }
    return out;
}

bool SimSpriteCatalog::handle(DeviceSim& sim, const SimMessage& m)
{
    if (m.address == QLatin1String("/assets/sprites/count")) {
        if (!m_countSilent)
            sim.reply(m, m.address, {int(names().size())});
        return true;
    }
    if (m.address == QLatin1String("/assets/sprites/info")) {
        // An index that is absent or not an int32 is consumed without a reply.
        if (m.args.isEmpty() || m.args[0].typeId() != QMetaType::Int)
            return true;
        const int i = m.args[0].toInt();
        const QStringList all = names();
        if (i >= 0 && i < all.size() && !m_silent.contains(i))
            sim.reply(m, m.address, {i, all[i]});
        return true;
    }
    return false;
}

SimSpriteCatalog* installSpriteCatalogHandlers(DeviceSim& sim, SimSprites* store)
{
    auto* catalog = new SimSpriteCatalog(store, &sim);
    QPointer<SimSpriteCatalog> guard(catalog);
    // The guard turns null once the catalogue is deleted, and the handlers then decline the
    // message.
    const auto handler = [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); };
    sim.addHandler(QStringLiteral("/assets/sprites/count"), handler);
    sim.addHandler(QStringLiteral("/assets/sprites/info"), handler);
    return catalog;
}

} // namespace velto::sim
