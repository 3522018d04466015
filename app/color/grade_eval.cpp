/*
 * Grades one colour through three tonal zones, weighted by its luma. The weights are fixed from
 * the input before the loop; each zone then applies lift, colour shift, contrast and saturation to
 * the result of the one before it, so their order matters.
 */
#include "app/color/grade_eval.h"

#include "app/formats/unit_clamp.h"

#include <algorithm>

namespace velto::lut {
namespace {

constexpr double kMinBlend = 0.001;
constexpr std::array<double, 3> kPivots{0.25, 0.5, 0.75};

// How far the luma is past a zone's level: a smoothstep across the blend
// width centred on the level, or a hard step when the blend is nil.
double ramp(double y, double level, double blend)
{
    if (blend < kMinBlend)
        return y >= level ? 1.0 : 0.0;
    const double t = (y - (level - blend * 0.5)) / blend;
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return t * t * (3 - 2 * t);
}

} // namespace

// Level and blend are not tested: they only shape the weights, which have no effect once every
// zone is neutral.
bool GradeZone::isNeutral() const
{
    return shiftX == 0 && shiftY == 0 && lift == 0 && contrast == 0.5 && saturation == 0.5;
}

GradeZones defaultGradeZones()
{
    GradeZones zones;
    zones[0].level = 0.25;
    zones[1].level = 0.75;
    zones[2].level = 1.0;
    return zones;
}

bool isNeutral(const GradeZones& zones)
{
    return std::all_of(zones.begin(), zones.end(), [](const GradeZone& z) { return z.isNeutral(); });
}

Rgb gradeEval(const GradeZones& zones, double r, double g, double b)
{
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double s = ramp(y, zones[0].level, zones[0].blend);
    const double m = ramp(y, zones[1].level, zones[1].blend);
    // With s = 1 and m = 0.3 the weights are 0, 0.7 and 0.3. The clamp holds the middle one at 0
    // where m exceeds s.
    const std::array<double, 3> weights{1 - s, std::max(0.0, 1 - (1 - s) - m), m};

    for (std::size_t z = 0; z < zones.size(); ++z) {
        const GradeZone& zone = zones[z];
        const double w = weights[z];
        const double p = kPivots[z];
        const double lf = zone.lift * w;
        // Contrast 0.5, or a weight of 0, gives a gain of 1; contrast 1 at full weight doubles the
        // distance from the pivot p.
        const double cg = (zone.contrast - 0.5) * 2 * w + 1;
        const double rr = (r + lf + zone.shiftX * w * 0.5 - p) * cg + p;
        const double gg = (g + lf - (zone.shiftX + zone.shiftY) * w * 0.25 - p) * cg + p;
        const double bb = p + (b + lf + zone.shiftY * w * 0.5 - p) * cg;
        const double mu = (rr + gg + bb) / 3;
        const double sg = (zone.saturation - 0.5) * 2 * w + 1;
        // Saturation scales the distance from the plain channel mean, so 0 at full weight leaves
        // grey.
        r = (rr - mu) * sg + mu;
        g = (gg - mu) * sg + mu;
        b = mu + (bb - mu) * sg;
    }
    return {clampUnit(r), clampUnit(g), clampUnit(b)};
}

} // namespace velto::lut
