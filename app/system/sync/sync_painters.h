#pragma once

// The pictures of the sync card's tiles: the tile face, the padlock of the
// locked mode and the group of video cables of the other two.
#include <QColor>
#include <QList>
#include <QSizeF>

class QPainter;

namespace velto {

class LightingSettings;

namespace sync {

inline constexpr QSizeF kLockSize{52, 68};
inline constexpr QSizeF kCablesSize{89, 68};
inline constexpr qreal kTileRadius = 12;
inline constexpr QRgb kGold = 0xFFFFD700;

// The face: the lit fill, a 1-px bevel from the light's side, the gold
// outline when selected and the shared noise texture over it.
void paintTileFace(QPainter& p, const QSizeF& size, bool selected, const LightingSettings& lighting);
// The padlock in a box of kLockSize at the origin.
void paintLock(QPainter& p, const QSizeF& size);
// Cables standing 14 apart on the bottom edge of a kCablesSize box; the
// highlighted ones get a gold halo.
void paintCableGroup(QPainter& p, const QSizeF& size, const QList<QColor>& colours, const QList<int>& highlighted);

} // namespace sync
} // namespace velto
