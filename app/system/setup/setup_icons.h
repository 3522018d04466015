#pragma once

// The Setup page's own button icons, drawn in white for buttons that tint
// them: two overlapping sheets (copy) and a padlock closed or open.
#include <QIcon>

namespace velto {

enum class SetupIcon { copy, lockClosed, lockOpen };

[[nodiscard]] QIcon setupIcon(SetupIcon icon);

} // namespace velto
