#pragma once

// The mixer's A/B groups and crossfades: three send rows of four layers
// (sends 1 to 3 and the return). Local to the page: never sent, saved or
// read from the device.
#include <array>

namespace velto {

enum class ABGroup { none, a, b };

class MixerModel {
public:
    static constexpr int kRows = 3;
    static constexpr int kLayers = 4;
    static constexpr double kStartCrossfade = 0.5;

    // Rows count from 0 (send n is row n − 1); layers keep their numbers 1
    // to 4. Out-of-range rows or layers read as none and change nothing.
    ABGroup group(int row, int layer) const;
    double crossfade(int row) const;

    // A tap on a layer's "A" or "B": the same group again clears it;
    // otherwise the group leaves whichever layer of the row held it, and the
    // layer takes it. A row thus has at most one A and one B.
    void setGroup(int row, int layer, ABGroup group);
    // Clamped to 0 … 1; a value that is not a number changes nothing.
    void setCrossfade(int row, double x);

    // none 1, A 1 − x, B x.
    double weightFor(int row, int layer) const;

    bool hasA(int row) const;
    bool hasB(int row) const;
    bool hasBothAB(int row) const { return hasA(row) && hasB(row); }

private:
    static bool valid(int row, int layer);
    bool has(int row, ABGroup group) const;

    std::array<std::array<ABGroup, kLayers>, kRows> m_groups{};
    std::array<double, kRows> m_crossfades{kStartCrossfade, kStartCrossfade, kStartCrossfade};
};

} // namespace velto
