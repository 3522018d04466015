/*
 * Samples a colour page on a regular grid and stores the results as one 3D table. Each grid point
 * passes through the knobs, then the curves, then the zones, each stage working on the last one's
 * output. The overload for a whole page only builds the curves and passes the rest on.
 */
#include "app/color/color_cube.h"

#include <algorithm>

namespace velto::lut {

CubeLut composeColorCube(const GradeZones& zones, const PictureKnobs& knobs, const Lut1D& blue, const Lut1D& green,
                         const Lut1D& red, const QString& title, int size)
{
    size = std::clamp(size, CubeLut::kMinSize, CubeLut::kMaxSize);
    const bool knobsNeutral = knobs.isNeutral();
    const bool gradeNeutral = isNeutral(zones);
    // The last index must land on 1: at size 33, index 16 gives 16 / 32 = 0.5 and index 32 gives
    // 1.
    const double e = size - 1;

    std::vector<double> values;
    values.reserve(3 * std::size_t(size) * std::size_t(size) * std::size_t(size));
    for (int bi = 0; bi < size; ++bi)
        for (int gi = 0; gi < size; ++gi)
            for (int ri = 0; ri < size; ++ri) {
                Rgb c{ri / e, gi / e, bi / e};
                if (!knobsNeutral)
                    c = knobs.apply(c[0], c[1], c[2]);
                c = {red.eval(c[0]), green.eval(c[1]), blue.eval(c[2])};
                if (!gradeNeutral)
                    c = gradeEval(zones, c[0], c[1], c[2]);
                values.insert(values.end(), c.begin(), c.end());
            }
    // Every step clamps to [0, 1] and never yields NaN, so the table is
    // always accepted.
    return *CubeLut::fromValues(size, std::move(values), title);
}

CubeLut composeColorCube(const ColorPageValues& page, const QString& title, int size)
{
    // The curves go blue, green, red; they share one type, so a swapped pair would still compile.
    return composeColorCube(page.zones, page.knobs, Lut1D::fromFlatList(page.blue), Lut1D::fromFlatList(page.green),
                            Lut1D::fromFlatList(page.red), title, size);
}

} // namespace velto::lut
