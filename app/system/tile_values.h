#pragma once

// How the status tiles turn a received value (or a literal text) into what
// they show. Only the first argument counts; an empty list gives the
// neutral value.
#include "app/formats/osc_types.h"

namespace velto::tile {

// The argument's text form; "" for an empty list.
[[nodiscard]] QString textOf(const OscArgs& args);
// The text form parsed as a real; 0 when it does not parse.
[[nodiscard]] double realOf(const OscArgs& args);
// The text form parsed as a decimal integer; 0 when it does not parse, so a
// real 10.0 gives 0.
[[nodiscard]] int integerOf(const OscArgs& args);
// A format tile's flag: a boolean as it is, else true for the text "t",
// "true" or "1" in any case; false for an empty list.
[[nodiscard]] bool formatFlagOf(const OscArgs& args);
// An input tile's flag: only the boolean true.
[[nodiscard]] bool inputFlagOf(const OscArgs& args);

} // namespace velto::tile
