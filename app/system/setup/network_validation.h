#pragma once

// The checks of the Network Setup form. Each returns the message to show
// under the field, or nothing when the text is valid.
#include <QString>

#include <optional>

namespace velto::netcheck {

[[nodiscard]] std::optional<QString> hostname(const QString& text);
// `name` is the field's name for the required message ("IP Address",
// "Router"). With DHCP on every text passes.
[[nodiscard]] std::optional<QString> ipv4(const QString& text, const QString& name, bool dhcp);
[[nodiscard]] std::optional<QString> netmask(const QString& text, bool dhcp);

// Typing filters: whether a character may be typed in the field.
[[nodiscard]] bool hostnameAllowed(QChar c);
[[nodiscard]] bool ipv4Allowed(QChar c);

} // namespace velto::netcheck
