// Any configuration file: it is read, its values are written out again, and
// a written file must read back.
#include "app/formats/osc_config_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    const OscConfigFile::Parsed parsed =
        OscConfigFile::parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed.error.isEmpty()) {
        if (!parsed.entries.isEmpty())
            std::abort();
        return 0;
    }

    // Everything a file can hold, a file can hold again.
    OscConfigFile::Writer writer;
    QString error;
    for (const OscConfigFile::Entry& entry : parsed.entries) {
        if (!writer.add(entry.address, entry.args, &error))
            std::abort();
    }
    QByteArray text;
    if (!writer.finish(&text, &error))
        std::abort();
    const OscConfigFile::Parsed again = OscConfigFile::parse(text);
    if (!again.skipped.isEmpty() || again.entries.size() > parsed.entries.size())
        std::abort();
    return 0;
}
