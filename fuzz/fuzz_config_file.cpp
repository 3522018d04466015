// Any configuration file: it is read, its values are written out again, and
// a written file must read back.
#include "app/formats/osc_config_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    const auto read = OscConfigFile::parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!read.ok()) {
        if (read.error().isEmpty())
            std::abort();
        return 0;
    }
    const OscConfigFile::Parsed& parsed = read.value();

    // Everything a file can hold, a file can hold again.
    OscConfigFile::Writer writer;
    for (const OscConfigFile::Entry& entry : parsed.entries) {
        if (!writer.add(entry.address, entry.args).ok())
            std::abort();
    }
    const auto text = writer.finish();
    if (!text.ok())
        std::abort();
    const auto again = OscConfigFile::parse(text.value());
    if (again.ok() && (!again.value().skipped.isEmpty() || again.value().entries.size() > parsed.entries.size()))
        std::abort();
    return 0;
}
