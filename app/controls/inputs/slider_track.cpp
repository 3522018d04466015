/*
 * Converts between a slider's value and positions along its slot. normalized() turns a value into
 * a share of the range and thumbCentre() spreads that share over the travel; valueAtPress() and
 * valueAfterDrag() go the other way, from pixels to a value.
 */
#include "app/controls/inputs/slider_track.h"

#include <algorithm>
#include <cmath>

namespace velto {

QString sliderAxisName(SliderAxis axis)
{
    return axis == SliderAxis::vertical ? QStringLiteral("SliderAxis.vertical") : QStringLiteral("SliderAxis.horizontal");
}

double SliderTrack::clamp(double value) const
{
    if (std::isnan(value))
        return min;
    return std::max(min, std::min(value, max));
}

double SliderTrack::normalized(double value) const
{
    const double range = max - min;
    if (!(range > 0) || !std::isfinite(range))
        return 0.0;
    const double n = (value - min) / range;
    if (std::isnan(n))
        return 0.0;
    return std::clamp(n, 0.0, 1.0);
}

double SliderTrack::thumbCentre(double value) const
{
    const double along = normalized(value) * travel() + thumbLength / 2;
    return axis == SliderAxis::vertical ? length - along : along;
}

double SliderTrack::valueAtPress(double along) const
{
    // With length 200 and thumb 36 the travel is 164: a vertical press at 18 gives a = 0, share 1
    // and so max.
    const double t = travel();
    const double a = std::clamp(along - thumbLength / 2, 0.0, std::max(0.0, t));
    const double share = axis == SliderAxis::vertical ? 1.0 - a / t : a / t;
    return clamp(min + share * (max - min));
}

double SliderTrack::valueAfterDrag(double value, double delta) const
{
    if (!hasTravel())
        return value;
    double change = delta / travel() * (max - min);
    if (axis == SliderAxis::vertical)
        change = -change;
    return clamp(value + change);
}

} // namespace velto
