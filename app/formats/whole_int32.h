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

} // namespace velto
