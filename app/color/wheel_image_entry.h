#pragma once

#include "app/controls/common/bounded_cache.h"

#include <QImage>

namespace velto {

// One cached wheel picture. It is kept while the side stays the same and
// the value it was drawn for (a height, a lightness) moves by less than
// 0.01; anything else draws it again.
class WheelImageEntry {
public:
    using Generate = QImage (*)(int side, double value);

    explicit WheelImageEntry(Generate generate) : m_generate(generate) {}

    const QImage& image(int side, double value);
    // Forget the image; for tests and benchmarks that need a cold cache.
    void clear();

private:
    struct Drawn {
        double value = 0;
        QImage image;
    };
    Generate m_generate;
    // Under its side; the value is held to the tolerance on a hit.
    BoundedCache<int, Drawn> m_drawn{1};
};

} // namespace velto
