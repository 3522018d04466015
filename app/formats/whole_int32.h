#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>
#include <optional>

namespace velto {

// A whole number (already truncated or rounded) as int32; nothing for NaN,
// the infinities and what lies outside int32.
[[nodiscard]] inline std::optional<qint32> wholeInt32(double whole)
{
    if (!std::isfinite(whole))
        return std::nullopt;
    if (whole < double(std::numeric_limits<qint32>::min()) || whole > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(whole);
}

// The one conversion of a real to an int32 for the wire: rounded half away
// from zero, then wholeInt32's rule, so NaN, the infinities and what lies
// outside int32 give nothing (and nothing is sent).
[[nodiscard]] inline std::optional<qint32> roundedInt32(double value)
{
    return wholeInt32(std::round(value));
}

} // namespace velto
