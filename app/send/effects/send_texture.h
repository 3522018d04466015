#pragma once

#include "app/link/osc_path_segment.h"

namespace velto {

// The texture stage's seven knobs, horizontal and vertical blur and
// sharpening, in the panels "Blur" and "Sharpen". It is the path segment
// "texture", so its knobs bind below "<path above>/texture/": a send page's
// "/send/<n>/texture/…", the Return page's "/output/texture/…". Each knob
// sends float32 from 0 to 1 and follows the device; nothing is kept here.
class SendTexture : public OscPathSegment {
    Q_OBJECT
public:
    explicit SendTexture(QWidget* parent = nullptr);
};

} // namespace velto
