#pragma once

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
    Generate m_generate;
    QImage m_image;
    int m_side = 0;
    double m_value = 0;
};

} // namespace velto
