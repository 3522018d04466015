#pragma once

#include <QImage>

#include <deque>
#include <utility>

namespace velto {

// What every picture of one knob size shares, whatever its value: the lit
// track, and the value ring (fill, highlight and noise) painted all the way
// round, from which each picture strokes only its span. Both in device
// pixels.
struct KnobLayers {
    QImage track;
    QImage ring;
};

struct KnobLayerKey {
    double width = 0.0;
    double height = 0.0;
    double devicePixelRatio = 1.0;
    double lightAzimuth = 0.0;
    double lightPolar = 0.0;
    bool noise = false;
    bool operator==(const KnobLayerKey&) const = default;
};

// The process-wide store of shared knob layers. A handful of knob sizes and
// pixel ratios are in use at a time, so it is small; the oldest entry goes
// when a new one would pass the cap.
class KnobLayerCache {
public:
    static constexpr int kCapacity = 16;

    static KnobLayerCache& instance();

    // nullptr on a miss. Valid until the entry is evicted or cleared.
    const KnobLayers* find(const KnobLayerKey& key) const;
    // Stores the layers (replacing those of an equal key) and returns them.
    const KnobLayers& insert(const KnobLayerKey& key, KnobLayers layers);
    int size() const { return int(m_entries.size()); }
    // Forget everything; for tests and benchmarks that need a cold cache.
    void clear() { m_entries.clear(); }

private:
    std::deque<std::pair<KnobLayerKey, KnobLayers>> m_entries;
};

} // namespace velto
