#pragma once

#include <QEvent>

namespace velto {

// Whether `event` may bring a widget other grid tokens: it is polished,
// moved to another parent, or told that u changed above it.
[[nodiscard]] bool mayChangeTokens(const QEvent* event);

} // namespace velto
