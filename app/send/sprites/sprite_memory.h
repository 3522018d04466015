#pragma once

#include <QHash>
#include <QObject>

#include <optional>

namespace velto {

// One sprite region of one send.
struct SpriteRegion {
    int send = 0;
    int region = 0;

    friend bool operator==(const SpriteRegion&, const SpriteRegion&) = default;
    friend size_t qHash(const SpriteRegion& r, size_t seed = 0) { return qHashMulti(seed, r.send, r.region); }
};

// What the sprite panel remembers per send and region for as long as the
// interface root lives, whichever panel is showing: the chosen sprite, where
// and how large it is shown, whether it is shown, and its copper palette
// entry; and per send the region last used. The root provides it.
class SpriteMemory : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultX = 200;
    static constexpr int kDefaultY = 200;
    static constexpr int kDefaultRegion = 2;

    struct Slot {
        int sprite = 0;
        int x = kDefaultX;
        int y = kDefaultY;
        int scale = 1;
        bool live = false;
        std::optional<int> copper;
    };

    explicit SpriteMemory(QObject* parent = nullptr);

    // What is kept for `r`, or the defaults when nothing is.
    Slot slot(const SpriteRegion& r) const { return m_slots.value(r); }
    // The slot of `r` to change, made with the defaults if need be.
    Slot& edit(const SpriteRegion& r) { return m_slots[r]; }

    int region(int send) const { return m_regionBySend.value(send, kDefaultRegion); }
    void setRegion(int send, int region) { m_regionBySend.insert(send, region); }

    // "/config/reset": nothing is shown, scaled or coppered any more.
    void clearShowState();

private:
    QHash<SpriteRegion, Slot> m_slots;
    QHash<int, int> m_regionBySend;
};

} // namespace velto
