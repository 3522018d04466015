#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <deque>

namespace velto {

// The process-wide store of rasterised knob pictures, keyed by everything
// that changes the picture. Bounded: the oldest key goes first, and a hit
// does not move a key, so a knob that is never redrawn still ages out.
class KnobImageCache {
public:
    static constexpr int kCapacity = 400;

    static KnobImageCache& instance();

    // nullptr on a miss. The pointer is valid until the next insert or clear.
    const QImage* find(const QString& key) const;
    void insert(const QString& key, QImage image);
    int size() const { return int(m_order.size()); }
    // Keys from oldest to newest.
    const std::deque<QString>& order() const { return m_order; }
    // Forget everything; for tests and benchmarks that need a cold cache.
    void clear();

private:
    QHash<QString, QImage> m_images;
    std::deque<QString> m_order;
};

} // namespace velto
