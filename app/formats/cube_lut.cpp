/*
 * Builds, indexes, samples and writes a colour grid kept as one flat array of doubles, three per
 * entry with red varying fastest. fromValues checks size, count and finiteness before
 * constructing, and identity generates values that meet the same conditions, so entry and sample
 * read the array without checking it again. identity, entry and sample each spell out the element
 * order, and format writes the array as it lies, so a change of order must reach all four.
 */
#include "app/formats/cube_lut.h"

#include "app/formats/unit_clamp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace velto::lut {
namespace {

// 6 decimals with exact halves rounded away from zero. A double is a binary
// fraction, so its value can only lie exactly half-way between two 6-decimal
// numbers when it is an odd multiple of 1/128 (2 × 10⁶ = 2⁷ × 5⁶); every
// other value has one nearest neighbour, which the correctly rounded fixed
// conversion finds.
void appendFixed6(QByteArray& out, double v)
{
    char buf[400];
    char* p = buf;
    const double a = std::fabs(v);
    // Negative zero fails this test and is written without a sign.
    if (v < 0)
        *p++ = '-';
    // Below this limit the whole part has at most 21 digits, so the fixed form stays short.
    if (a >= 1e21) {
        p = std::to_chars(p, buf + sizeof buf, a, std::chars_format::scientific).ptr;
        out.append(buf, p - buf);
        return;
    }
    const double q = a * 128;  // exact: a power-of-two scale
    if (q == std::floor(q) && std::fmod(q, 2.0) == 1.0) {
        const double whole = std::floor(a);
        const int eighth = int((a - whole) * 128);  // odd, 1 to 127
        p = std::to_chars(p, buf + sizeof buf, whole, std::chars_format::fixed, 0).ptr;
        *p++ = '.';
        // For 1/128 = 0.0078125, eighth is 1 and (15625 + 1) / 2 = 7813, giving "007813". The
        // largest, 127, gives 992188, so rounding never carries into the whole part.
        int frac = (eighth * 15625 + 1) / 2;  // the upper neighbour in millionths
        for (int d = 5; d >= 0; --d) {
            p[d] = char('0' + frac % 10);
            frac /= 10;
        }
        p += 6;
    } else {
        p = std::to_chars(p, buf + sizeof buf, a, std::chars_format::fixed, 6).ptr;
    }
    out.append(buf, p - buf);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

std::optional<CubeLut> CubeLut::fromValues(int size, std::vector<double> values, QString title)
{
    if (size < kMinSize || size > kMaxSize)
        return std::nullopt;
    const std::size_t n = std::size_t(size);
    // The size is already bounded here, so the product cannot overflow; size 2 needs 24 values.
    if (values.size() != 3 * n * n * n)
        return std::nullopt;
    if (!std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    return CubeLut(size, std::move(values), std::move(title));
}

CubeLut CubeLut::identity(int size, QString title)
{
    // At least 2 points per axis also keeps the divisor e from being zero.
    size = std::clamp(size, kMinSize, kMaxSize);
    const double e = size - 1;
    std::vector<double> values;
    values.reserve(3 * std::size_t(size) * std::size_t(size) * std::size_t(size));
    for (int k = 0; k < size; ++k)
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i) {
                values.push_back(i / e);
                values.push_back(j / e);
                values.push_back(k / e);
            }
    return CubeLut(size, std::move(values), std::move(title));
}

Rgb CubeLut::entry(int i, int j, int k) const
{
    const std::size_t n = std::size_t(m_size);
    // With size 33, entry (1, 2, 3) starts at 3 × (1 + 33 × (2 + 33 × 3)) = 10002. The indices are
    // not checked, so callers must keep them in range.
    const std::size_t at = 3 * (std::size_t(i) + n * (std::size_t(j) + n * std::size_t(k)));
    return {m_values[at], m_values[at + 1], m_values[at + 2]};
}

QByteArray CubeLut::format() const
{
    QByteArray out;
    // "0.123456 0.123456 0.123456\n" is 27 bytes.
    out.reserve(qsizetype(m_values.size() / 3 * 28 + 128));
    out.append("# Exported by VELTO Controller\n");
    if (!m_title.isEmpty())
        out.append("TITLE \"").append(m_title.toUtf8()).append("\"\n");
    out.append("LUT_3D_SIZE ").append(QByteArray::number(m_size)).append('\n');
    for (std::size_t i = 0; i < m_values.size(); i += 3) {
        appendFixed6(out, m_values[i]);
        out.append(' ');
        appendFixed6(out, m_values[i + 1]);
        out.append(' ');
        appendFixed6(out, m_values[i + 2]);
        out.append('\n');
    }
    return out;
}

Rgb CubeLut::sample(double r, double g, double b) const
{
    const int last = m_size - 1;
    const double e = last;
    r = clampUnit(r) * e;
    g = clampUnit(g) * e;
    b = clampUnit(b) * e;
    // Stopping at last - 1 leaves a neighbour above the base on each axis. With size 33, r = 1
    // scales to 32, so i is 31 and fr is 1, which lands on the top entry.
    const int i = std::clamp(int(std::floor(r)), 0, last - 1);
    const int j = std::clamp(int(std::floor(g)), 0, last - 1);
    const int k = std::clamp(int(std::floor(b)), 0, last - 1);
    const double fr = r - i, fg = g - j, fb = b - k;

    const std::size_t n = std::size_t(m_size);
    // Distances in doubles to the next entry along red, green and blue. Each channel blends four
    // red edges, then two pairs along green, then the results along blue.
    const std::size_t di = 3, dj = 3 * n, dk = 3 * n * n;
    const double* base = m_values.data() + 3 * (std::size_t(i) + n * (std::size_t(j) + n * std::size_t(k)));
    Rgb out;
    for (std::size_t c = 0; c < 3; ++c) {
        const double* v = base + c;
        const double c00 = lerp(v[0], v[di], fr);
        const double c10 = lerp(v[dj], v[dj + di], fr);
        const double c01 = lerp(v[dk], v[dk + di], fr);
        const double c11 = lerp(v[dk + dj], v[dk + dj + di], fr);
        out[c] = lerp(lerp(c00, c10, fg), lerp(c01, c11, fg), fb);
    }
    return out;
}

} // namespace velto::lut
