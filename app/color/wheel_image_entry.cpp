/*
 * Looks up the single held picture by side and generates a new one on a miss.
 */
#include "app/color/wheel_image_entry.h"

#include <cmath>

namespace velto {

const QImage& WheelImageEntry::image(int side, double value)
{
    const Drawn* held = m_drawn.find(side);
    // Compares with the value last drawn, so small steps add up: drawn at 0.500, 0.506 hits but
    // 0.512 redraws.
    if (held && !held->image.isNull() && std::fabs(held->value - value) < 0.01)
        return held->image;
    return m_drawn.insert(side, {value, m_generate(side, value)}).image;
}

void WheelImageEntry::clear()
{
    m_drawn.clear();
}

} // namespace velto
