// Any configuration file: it is read, its values go into the registry, and
// the registry is written out again; a written file must read back.
#include "app/link/osc_config_file.h"
#include "app/link/osc_registry.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    OscRegistry& registry = OscRegistry::instance();
    registry.resetForTesting();

    OscConfigFile::Parsed parsed =
        OscConfigFile::parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed.error.isEmpty()) {
        if (!parsed.entries.isEmpty())
            std::abort();
        return 0;
    }
    for (OscConfigFile::Entry& entry : parsed.entries)
        registry.registerAddress(entry.address).dispatch(std::move(entry.args));

    // Everything a file can hold, a file can hold again.
    QByteArray text;
    QString error;
    if (!OscConfigFile::encode(registry.allParams(), &text, &error))
        std::abort();
    const OscConfigFile::Parsed again = OscConfigFile::parse(text);
    if (!again.skipped.isEmpty())
        std::abort();
    return 0;
}
