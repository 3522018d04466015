#pragma once

// The Files page's own line icons, drawn in white so buttons can tint them.
#include <QIcon>

namespace velto {

enum class AssetIcon { font, sprite, preset, load, rename, download, remove };

[[nodiscard]] QIcon assetIcon(AssetIcon icon);

} // namespace velto
