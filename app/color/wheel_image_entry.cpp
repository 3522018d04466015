#include "app/color/wheel_image_entry.h"

#include <cmath>

namespace velto {

const QImage& WheelImageEntry::image(int side, double value)
{
    if (m_image.isNull() || m_side != side || !(std::fabs(m_value - value) < 0.01)) {
        m_image = m_generate(side, value);
        m_side = side;
        m_value = value;
    }
    return m_image;
}

void WheelImageEntry::clear()
{
    m_image = QImage();
    m_side = 0;
    m_value = 0;
}

} // namespace velto
