// Any .cube file: it is read, from memory and as a stream a few bytes a
// read, and both must agree; a table that reads is sampled, packed for the
// device and written out again, and what is written must read back as the
// same table.
#include "app/formats/cube_lut.h"
#include "app/formats/lut3d_blob.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The bytes handed out 7 at a time, so that tokens and keywords fall across
// the reader's blocks.
class Trickle : public QIODevice {
public:
    Trickle(const char* data, qint64 size) : m_data(data), m_size(size) { open(ReadOnly | Unbuffered); }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* out, qint64 maxSize) override
    {
        const qint64 n = std::min({maxSize, qint64(7), m_size - pos()});
        std::memcpy(out, m_data + pos(), std::size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const char* m_data;
    qint64 m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto::lut;
    const auto parsed = CubeLut::parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    Trickle stream(reinterpret_cast<const char*>(data), qint64(size));
    const auto streamed = CubeLut::parse(stream);
    if (streamed.ok() != parsed.ok() || streamed.error() != parsed.error() || streamed.line() != parsed.line() ||
        (!parsed.ok() && streamed.reason() != parsed.reason()) ||
        (parsed.ok() && (streamed.value().values() != parsed.value().values() || streamed.value().title() != parsed.value().title())))
        std::abort();
    if (!parsed.ok()) {
        if (parsed.error().isEmpty())
            std::abort();
        return 0;
    }
    const CubeLut& lut = parsed.value();
    const std::size_t n = std::size_t(lut.size());
    if (lut.size() < CubeLut::kMinSize || lut.size() > CubeLut::kMaxSize || lut.values().size() != 3 * n * n * n)
        std::abort();
    for (double v : lut.values())
        if (!std::isfinite(v))
            std::abort();

    for (double at : {-1.0, 0.0, 0.37, 0.5, 1.0, 2.0, std::nan("")}) {
        const Rgb s = lut.sample(at, 1 - at, at * at);
        for (double c : s)
            if (!std::isfinite(c))
                std::abort();
    }
    if (packLut3dBlob(lut, lut.title()).size() != kLut3dBlobSize)
        std::abort();

    const auto again = CubeLut::parse(lut.format());
    if (!again.ok() || again.value().size() != lut.size())
        std::abort();
    bool asciiTitle = true;
    for (QChar c : lut.title())
        asciiTitle = asciiTitle && c.unicode() < 0x80;
    if (asciiTitle && again.value().title() != lut.title())
        std::abort();
    for (std::size_t i = 0; i < lut.values().size(); ++i) {
        const double a = lut.values()[i], b = again.value().values()[i];
        if (!(std::fabs(a - b) <= 1e-6 + 1e-15 * std::fabs(a)))
            std::abort();
    }
    return 0;
}
