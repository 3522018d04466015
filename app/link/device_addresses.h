#pragma once

// The device's addresses that several parts of the program reach, by
// family: cards, pages and the flash client share one device side, so each
// address is spelt here once.
#include <QString>

namespace velto {

namespace presetAddresses {
inline const QString kCount = QStringLiteral("/assets/presets/count");
inline const QString kInfo = QStringLiteral("/assets/presets/info");
inline const QString kSave = QStringLiteral("/assets/presets/save");
inline const QString kLoad = QStringLiteral("/assets/presets/load");
inline const QString kReset = QStringLiteral("/assets/presets/reset");
inline const QString kRename = QStringLiteral("/assets/presets/rename");
inline const QString kDelete = QStringLiteral("/assets/presets/delete");
} // namespace presetAddresses

namespace fontAddresses {
inline const QString kCount = QStringLiteral("/assets/fonts/count");
inline const QString kInfo = QStringLiteral("/assets/fonts/info");
inline const QString kEntry = QStringLiteral("/assets/fonts/entry");
// The flash behind fonts, sprites, presets and LUTs alike.
inline const QString kNorRead = QStringLiteral("/assets/fonts/nor/read");
inline const QString kNorErase = QStringLiteral("/assets/fonts/nor/erase");
inline const QString kNorWrite = QStringLiteral("/assets/fonts/nor/write");
inline const QString kNorVerify = QStringLiteral("/assets/fonts/nor/verify");
} // namespace fontAddresses

namespace spriteAddresses {
inline const QString kBase = QStringLiteral("/assets/sprites");
inline const QString kCount = QStringLiteral("/assets/sprites/count");
inline const QString kInfo = QStringLiteral("/assets/sprites/info");
inline const QString kShow = QStringLiteral("/assets/sprites/show");
inline const QString kScale = QStringLiteral("/assets/sprites/scale");
inline const QString kMove = QStringLiteral("/assets/sprites/move");
inline const QString kHide = QStringLiteral("/assets/sprites/hide");
inline const QString kPalette = QStringLiteral("/assets/sprites/palette");
inline const QString kCopper = QStringLiteral("/assets/sprites/copper");
} // namespace spriteAddresses

namespace configAddresses {
// Clears what the sends show: sprites, shapes, copper.
inline const QString kReset = QStringLiteral("/config/reset");
} // namespace configAddresses

} // namespace velto
