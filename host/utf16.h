#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::host {

// Strict UTF-16 to UTF-8: a lone or reversed surrogate gives nothing rather
// than a replacement character.
std::optional<std::string> utf16ToUtf8(std::u16string_view text);

} // namespace velto::host
