#include "app/system/video_format_selection.h"

namespace velto {

void seedAnalogFormatDefaults()
{
    // Filled in once the address registry is in place.
}

} // namespace velto
