/*
 * Keeps a level and a blend for shadows and midtones, as fractions of the plot width, and limits
 * every change to them. A press goes through nearest to find its handle, drag then moves that
 * handle and returns the values to send, and receive takes in a single value from outside. The
 * limit of one level is worked out from the other, so the two zones can't be changed
 * independently.
 */
#include "app/color/lut_grade.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velto {

QString gradeKey(GradeParam param)
{
    switch (param) {
    case GradeParam::shadowLevel: return QStringLiteral("shadows/level");
    case GradeParam::shadowBlend: return QStringLiteral("shadows/blend");
    case GradeParam::midLevel: return QStringLiteral("midtones/level");
    case GradeParam::midBlend: return QStringLiteral("midtones/blend");
    }
    return {};
}

// `x` and `width` are pixels. Positions are clamped, so a handle beyond the plot can be taken at
// its edge: with width 400, level 0.25 and blend 0.5 the left edge counts as 0, and x = 30 picks
// it (30 away) over the centre (70 away). On a tie the earlier candidate wins.
GradeHandle GradeLevels::nearest(const GradeLevels& g, double x, double width)
{
    const std::array<std::pair<GradeHandle, double>, 6> candidates{{
        {GradeHandle::shadowCenter, g.shadowLevel},
        {GradeHandle::shadowBlendLeft, g.shadowLevel - g.shadowBlend},
        {GradeHandle::shadowBlendRight, g.shadowLevel + g.shadowBlend},
        {GradeHandle::midCenter, g.midLevel},
        {GradeHandle::midBlendLeft, g.midLevel - g.midBlend},
        {GradeHandle::midBlendRight, g.midLevel + g.midBlend},
    }};
    GradeHandle best = candidates[0].first;
    double bestDistance = INFINITY;
    for (const auto& [handle, position] : candidates) {
        const double d = std::abs(std::clamp(position, 0.0, 1.0) * width - x);
        if (d < bestDistance) {
            bestDistance = d;
            best = handle;
        }
    }
    return best;
}

QList<std::pair<GradeParam, double>> GradeLevels::drag(GradeHandle handle, double x)
{
    // One zone's centre and blend, the centre held between `low` and `high`.
    struct Zone {
        // References, so writing to the zone changes the members themselves.
        double& level;
        double& blend;
        GradeParam levelParam;
        GradeParam blendParam;
        double low;
        double high;
    };
    const bool shadow = handle == GradeHandle::shadowCenter || handle == GradeHandle::shadowBlendLeft
                        || handle == GradeHandle::shadowBlendRight;
    const Zone z = shadow ? Zone{shadowLevel, shadowBlend, GradeParam::shadowLevel, GradeParam::shadowBlend, 0.0,
                                 std::max(0.0, midLevel - kGap)}
                          : Zone{midLevel, midBlend, GradeParam::midLevel, GradeParam::midBlend,
                                 std::min(1.0, shadowLevel + kGap), 1.0};
    if (handle == GradeHandle::shadowCenter || handle == GradeHandle::midCenter) {
        z.level = std::clamp(x, z.low, z.high);
        z.blend = std::clamp(z.blend, 0.0, 1.0);
        return {{z.levelParam, z.level}, {z.blendParam, z.blend}};
    }
    // The blend is the distance from the centre, so both edges move together: with level 0.3, x =
    // 0.45 and x = 0.15 both give 0.15.
    z.blend = std::clamp(std::abs(x - z.level), 0.0, 1.0);
    return {{z.blendParam, z.blend}};
}

// The level that arrives gives way to the gap; the other zone's level stays put.
void GradeLevels::receive(GradeParam param, double v)
{
    switch (param) {
    case GradeParam::shadowLevel:
        shadowLevel = std::min(std::clamp(v, 0.0, 1.0), midLevel - kGap);
        shadowBlend = std::clamp(shadowBlend, 0.0, 1.0);
        break;
    case GradeParam::shadowBlend:
        shadowBlend = std::clamp(v, 0.0, 1.0);
        break;
    case GradeParam::midLevel:
        midLevel = std::max(std::clamp(v, 0.0, 1.0), shadowLevel + kGap);
        midBlend = std::clamp(midBlend, 0.0, 1.0);
        break;
    case GradeParam::midBlend:
        midBlend = std::clamp(v, 0.0, 1.0);
        break;
    }
}

double GradeLevels::value(GradeParam param) const
{
    switch (param) {
    case GradeParam::shadowLevel: return shadowLevel;
    case GradeParam::shadowBlend: return shadowBlend;
    case GradeParam::midLevel: return midLevel;
    case GradeParam::midBlend: return midBlend;
    }
    return 0;
}

} // namespace velto
