/*
 * Walks a fixed table of four addresses, registers each and dispatches its default only while the
 * value list is still empty, so a repeated call keeps whatever an address has received since.
 */
#include "app/system/video_format_selection.h"

#include "app/link/osc_registry.h"

namespace velto {

void seedAnalogFormatDefaults()
{
    const std::pair<const char*, OscArg> defaults[] = {
        {"/analog_format/resolution", OscArg(QStringLiteral("1920x1080"))},
        {"/analog_format/framerate", OscArg(60.0)},
        {"/analog_format/colorspace", OscArg(QStringLiteral("YUV"))},
        {"/analog_format/interlaced", OscArg(false)},
    };
    auto& registry = OscRegistry::instance();
    for (const auto& [address, value] : defaults) {
        const QString a = QString::fromLatin1(address);
        if (registry.registerAddress(a).value().isEmpty())
            registry.dispatchLocal(a, {value});
    }
}

} // namespace velto
