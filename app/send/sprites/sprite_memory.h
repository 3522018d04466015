#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace velto {

// What the sprite panel remembers per send and region for as long as the
// program runs, whichever panel is showing: the chosen sprite, where and how
// large it is shown, whether it is shown, and its copper palette entry; and
// per send the region last used.
class SpriteMemory {
public:
    static constexpr int kDefaultX = 200;
    static constexpr int kDefaultY = 200;
    static constexpr int kDefaultRegion = 2;

    static SpriteMemory& instance();
    // "<send>/<region>".
    static QString key(int send, int region);

    int sprite(const QString& k) const { return m_sprite.value(k, 0); }
    int x(const QString& k) const { return m_x.value(k, kDefaultX); }
    int y(const QString& k) const { return m_y.value(k, kDefaultY); }
    int scale(const QString& k) const { return m_scale.value(k, 1); }
    bool live(const QString& k) const { return m_live.value(k, false); }
    std::optional<int> copper(const QString& k) const;
    int region(int send) const { return m_regionBySend.value(send, kDefaultRegion); }

    void setSprite(const QString& k, int v) { m_sprite.insert(k, v); }
    void setX(const QString& k, int v) { m_x.insert(k, v); }
    void setY(const QString& k, int v) { m_y.insert(k, v); }
    void setScale(const QString& k, int v) { m_scale.insert(k, v); }
    void setLive(const QString& k, bool v) { m_live.insert(k, v); }
    void setCopper(const QString& k, std::optional<int> entry);
    void setRegion(int send, int region) { m_regionBySend.insert(send, region); }

    // "/config/reset": nothing is shown, scaled or coppered any more.
    void clearShowState();
    // Tests only.
    void resetForTesting();

private:
    SpriteMemory() = default;

    QHash<QString, int> m_sprite;
    QHash<QString, int> m_x;
    QHash<QString, int> m_y;
    QHash<QString, int> m_scale;
    QHash<QString, bool> m_live;
    QHash<QString, int> m_copper;
    QHash<int, int> m_regionBySend;
};

} // namespace velto
