#pragma once

// How the status tiles turn a received value (or a literal text) into what
// they show. Only the first argument counts; an empty list, or a value that
// is not of the field's form, gives the neutral value (the empty text, 0 or
// false), so a tile never shows "false" as a resolution or "-Infinity" as a
// colour space.
#include "app/formats/osc_types.h"

#include <QString>

namespace velto::tile {

// A video format as a status tile shows it; each field keeps its neutral
// value until its address reports one.
struct FormatValues {
    QString resolution;
    double framerate = 0;
    int bitDepth = 0;
    QString colorspace;
    QString chroma;
    bool interlaced = false;
};

// A text argument as it is; "" for anything else.
[[nodiscard]] QString textOf(const OscArgs& args);
// A frame rate: the text form parsed as a real; 0 when it does not parse or
// is no rate a video format has (not above 0, or from kMaxFrameRate on).
[[nodiscard]] double realOf(const OscArgs& args);
// A bit depth: the text form parsed as a decimal integer; 0 when it does not
// parse (so a real 10.0 gives 0) or lies outside 0 to kMaxBitDepth.
[[nodiscard]] int integerOf(const OscArgs& args);

inline constexpr double kMaxFrameRate = 1000;
inline constexpr int kMaxBitDepth = 64;
// A format tile's flag: a boolean as it is, else true for the text "t",
// "true" or "1" in any case; false for an empty list.
[[nodiscard]] bool formatFlagOf(const OscArgs& args);
// An input tile's flag: only the boolean true.
[[nodiscard]] bool inputFlagOf(const OscArgs& args);

} // namespace velto::tile
