/*
 * Holds each send row's groups and crossfade and works out the layers' weights from them. The two
 * are kept apart: changing a group leaves the crossfade alone, so a newly grouped layer takes its
 * weight from the value already set.
 */
#include "app/system/mixer/mixer_model.h"

#include <algorithm>
#include <cmath>

namespace velto {

bool MixerModel::valid(int row, int layer)
{
    return row >= 0 && row < kRows && layer >= 1 && layer <= kLayers;
}

ABGroup MixerModel::group(int row, int layer) const
{
    return valid(row, layer) ? m_groups[size_t(row)][size_t(layer - 1)] : ABGroup::none;
}

double MixerModel::crossfade(int row) const
{
    return row >= 0 && row < kRows ? m_crossfades[size_t(row)] : kStartCrossfade;
}

void MixerModel::setGroup(int row, int layer, ABGroup group)
{
    if (!valid(row, layer))
        return;
    auto& groups = m_groups[size_t(row)];
    ABGroup& current = groups[size_t(layer - 1)];
    // This test must come before the replacement, which would clear the current layer too and so
    // hide a repeated tap.
    if (current == group) {
        current = ABGroup::none;
        return;
    }
    // With A on layer 1, giving A to layer 3 first clears layer 1. If layer 3 held B, the row now
    // has no B.
    if (group != ABGroup::none)
        std::replace(groups.begin(), groups.end(), group, ABGroup::none);
    current = group;
}

void MixerModel::setCrossfade(int row, double x)
{
    // std::clamp would let a NaN through, and it would then spread to the A and B weights.
    if (row < 0 || row >= kRows || std::isnan(x))
        return;
    m_crossfades[size_t(row)] = std::clamp(x, 0.0, 1.0);
}

double MixerModel::weightFor(int row, int layer) const
{
    switch (group(row, layer)) {
    case ABGroup::a: return 1.0 - crossfade(row);
    case ABGroup::b: return crossfade(row);
    case ABGroup::none: break;
    }
    return 1.0;
}

bool MixerModel::has(int row, ABGroup g) const
{
    if (row < 0 || row >= kRows)
        return false;
    const auto& groups = m_groups[size_t(row)];
    return std::find(groups.begin(), groups.end(), g) != groups.end();
}

bool MixerModel::hasA(int row) const
{
    return has(row, ABGroup::a);
}

bool MixerModel::hasB(int row) const
{
    return has(row, ABGroup::b);
}

} // namespace velto
