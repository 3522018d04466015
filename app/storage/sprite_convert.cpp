/*
 * Turns a 32-bit RGBA picture into a 4-bit indexed sprite with at most 15 colours, leaving index 0
 * for transparent pixels. The picture is first padded to a width that is a multiple of 32, then a
 * median cut over its opaque pixels picks the colours, and last each opaque pixel gets the index
 * of its nearest colour. Both passes treat alpha below 128 as transparent, so padding neither adds
 * a colour nor gets an index. Nothing is kept between calls.
 */
#include "app/storage/sprite_convert.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace velto {
namespace {

constexpr int kMaxColours = 15;
// Sets the sampling step and is not a hard cap: the division rounds down, so 131071 pixels still
// give step 1 and are all sampled, while 200000 give step 3 and 66667 samples.
constexpr qint64 kSampleSpread = 65536;

int channel(quint32 packed, int c)
{
    return int((packed >> (16 - 8 * c)) & 0xFF);
}

struct Box {
    std::vector<quint32> samples;
};

// The widest channel range of any box that can still be split: the box
// first in the list and then the channel first in red, green, blue wins a
// tie, so the strict comparisons below keep the earlier one.
struct Widest {
    qsizetype box = -1;
    int channel = 0;
    int range = 0;
};

// Boxes with fewer than two samples are passed over, so the box stays -1 when nothing can be
// split. A range of 0 can be returned too, when every box left holds one colour; the caller has to
// stop on both.
Widest widestRange(const std::vector<Box>& boxes)
{
    Widest best;
    for (qsizetype b = 0; b < qsizetype(boxes.size()); ++b) {
        const std::vector<quint32>& s = boxes[size_t(b)].samples;
        if (s.size() < 2)
            continue;
        std::array<int, 3> lo{255, 255, 255};
        std::array<int, 3> hi{0, 0, 0};
        for (const quint32 v : s) {
            for (int c = 0; c < 3; ++c) {
                const int x = channel(v, c);
                lo[size_t(c)] = std::min(lo[size_t(c)], x);
                hi[size_t(c)] = std::max(hi[size_t(c)], x);
            }
        }
        for (int c = 0; c < 3; ++c) {
            const int range = hi[size_t(c)] - lo[size_t(c)];
            if (best.box < 0 || range > best.range)
                best = {b, c, range};
        }
    }
    return best;
}

} // namespace

QList<Rgb8Triple> spriteMedianCut(QByteArrayView rgba)
{
    const qint64 pixels = rgba.size() / 4;
    const qint64 step = pixels <= kSampleSpread ? 1 : pixels / kSampleSpread;
    const auto* px = reinterpret_cast<const uchar*>(rgba.data());

    std::vector<Box> boxes(1);
    boxes[0].samples.reserve(size_t((pixels + step - 1) / step));
    for (qint64 i = 0; i < pixels; i += step) {
        const uchar* p = px + i * 4;
        if (p[3] >= 128)
            boxes[0].samples.push_back(quint32(p[0]) << 16 | quint32(p[1]) << 8 | quint32(p[2]));
    }
    if (boxes[0].samples.empty())
        return {};

    while (boxes.size() < size_t(kMaxColours)) {
        const Widest w = widestRange(boxes);
        if (w.box < 0 || w.range == 0)
            break;
        std::vector<quint32>& s = boxes[size_t(w.box)].samples;
        std::stable_sort(s.begin(), s.end(),
                         [c = w.channel](quint32 a, quint32 b) { return channel(a, c) < channel(b, c); });
        // Splits by sample count, not by value: 5 samples leave 2 here and move 3. Neither half is
        // ever empty, which the averaging below relies on to divide. Equal colours can land on
        // both sides, so the result may hold duplicates.
        const size_t keep = s.size() / 2;
        Box upper{std::vector<quint32>(s.begin() + qsizetype(keep), s.end())};
        s.resize(keep);
        // May reallocate the list and leave `s` dangling, so the upper half is copied and `s`
        // shortened first.
        boxes.push_back(std::move(upper));
    }

    QList<Rgb8Triple> colours;
    colours.reserve(qsizetype(boxes.size()));
    for (const Box& box : boxes) {
        std::array<qint64, 3> sum{0, 0, 0};
        for (const quint32 v : box.samples) {
            for (int c = 0; c < 3; ++c)
                sum[size_t(c)] += channel(v, c);
        }
        const auto n = qint64(box.samples.size());
        colours.append({int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)});
    }
    return colours;
}

std::optional<SpriteAsset> convertSprite(const QString& name, int width, int height, QByteArrayView rgba)
{
    if (width < 0 || height < 0 || qint64(rgba.size()) < qint64(width) * height * 4)
        return std::nullopt;

    // Rounds up to a multiple of 32: 33 becomes 64, 32 stays. The sprite returned carries this
    // width, not the caller's.
    const int w = (width + 31) / 32 * 32;
    QByteArray padded;
    QByteArrayView work = rgba.first(qsizetype(qint64(width) * height * 4));
    if (w != width) {
        padded = QByteArray(qsizetype(qint64(w) * height * 4), '\0');
        for (int y = 0; y < height; ++y)
            std::copy_n(rgba.data() + qsizetype(y) * width * 4, qsizetype(width) * 4, padded.data() + qsizetype(y) * w * 4);
        work = padded;
    }

    const QList<Rgb8Triple> colours = spriteMedianCut(work);

    QByteArray palette(kSpritePaletteSize, '\0');
    for (qsizetype k = 0; k < colours.size(); ++k) {
        // Colour k goes to entry k + 1, keeping entry 0 all zero for transparent pixels. The bytes
        // are stored as red, 255, blue, green.
        char* entry = palette.data() + (k + 1) * 4;
        entry[0] = char(spriteLimitedRange(colours[k][0]));
        entry[1] = char(255);
        entry[2] = char(spriteLimitedRange(colours[k][2]));
        entry[3] = char(spriteLimitedRange(colours[k][1]));
    }

    const qint64 rowBytes = spriteRowBytes(w);
    QByteArray out(qsizetype(rowBytes * height), '\0');
    const auto* px = reinterpret_cast<const uchar*>(work.data());
    // Pictures repeat colours run after run; the last answer is reused.
    quint32 lastPixel = std::numeric_limits<quint32>::max();
    int lastIndex = 1;
    for (int y = 0; y < height; ++y) {
        char* row = out.data() + qsizetype(y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            const uchar* p = px + (qsizetype(y) * w + x) * 4;
            if (p[3] < 128)
                continue;
            // Has its top byte clear, so it can't equal the starting `lastPixel` and the first
            // opaque pixel is always searched.
            const quint32 packed = quint32(p[0]) << 16 | quint32(p[1]) << 8 | quint32(p[2]);
            if (packed != lastPixel) {
                int best = 0;
                int bestDistance = std::numeric_limits<int>::max();
                for (qsizetype k = 0; k < colours.size(); ++k) {
                    const int dr = p[0] - colours[k][0];
                    const int dg = p[1] - colours[k][1];
                    const int db = p[2] - colours[k][2];
                    const int d = dr * dr + dg * dg + db * db;
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = int(k);
                    }
                }
                lastPixel = packed;
                lastIndex = best + 1;
            }
            // Two pixels share a byte, the even x in the high half: indices 3 and 10 give 0x3A.
            // The OR needs `out` to start zeroed.
            row[x / 2] = char(row[x / 2] | (x % 2 == 0 ? lastIndex << 4 : lastIndex));
        }
    }
    return SpriteAsset{name, w, height, palette, out};
}

} // namespace velto
