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
    switch (handle) {
    case GradeHandle::shadowCenter:
        shadowLevel = std::clamp(x, 0.0, std::max(0.0, midLevel - kGap));
        shadowBlend = std::clamp(shadowBlend, 0.0, 1.0);
        return {{GradeParam::shadowLevel, shadowLevel}, {GradeParam::shadowBlend, shadowBlend}};
    case GradeHandle::shadowBlendLeft:
    case GradeHandle::shadowBlendRight:
        shadowBlend = std::clamp(std::abs(x - shadowLevel), 0.0, 1.0);
        return {{GradeParam::shadowBlend, shadowBlend}};
    case GradeHandle::midCenter:
        midLevel = std::clamp(x, std::min(1.0, shadowLevel + kGap), 1.0);
        midBlend = std::clamp(midBlend, 0.0, 1.0);
        return {{GradeParam::midLevel, midLevel}, {GradeParam::midBlend, midBlend}};
    case GradeHandle::midBlendLeft:
    case GradeHandle::midBlendRight:
        midBlend = std::clamp(std::abs(x - midLevel), 0.0, 1.0);
        return {{GradeParam::midBlend, midBlend}};
    }
    return {};
}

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
