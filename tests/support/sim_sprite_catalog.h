#pragma once

// The device's sprite catalogue for the simulator: "/assets/sprites/count"
// and "/assets/sprites/info". Replies go back on the request's own address:
//   count []   -> [n]
//   info [i]   -> [i, name]; nothing past the end
// The names are the flash store's unless the test sets its own.
#include "tests/support/device_sim.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace velto::sim {

class SimSprites;

class SimSpriteCatalog : public QObject {
    Q_OBJECT
public:
    explicit SimSpriteCatalog(SimSprites* store, QObject* parent = nullptr) : QObject(parent), m_store(store) {}

    void setNames(const QStringList& names) { m_names = names; }
    // Info requests for this index get no reply.
    void setSilentIndex(int index, bool silent);
    void setCountSilent(bool silent) { m_countSilent = silent; }

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    QStringList names() const;

    SimSprites* m_store;
    std::optional<QStringList> m_names;
    QSet<int> m_silent;
    bool m_countSilent = false;
};

// Adds the catalogue family to `sim`, over the store of `store` (may be null).
SimSpriteCatalog* installSpriteCatalogHandlers(DeviceSim& sim, SimSprites* store);

} // namespace velto::sim
