#pragma once

#include "app/controls/common/palette.h"

// Drawing shared by the overview's status tiles: the HDMI connector glyph,
// the large lit label, the monospaced line font and the colours.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QPainterPath;

namespace velto {

class LightingSettings;

namespace tile {

// A signal present and valid, and its values.
inline constexpr QRgb kSignalGood = palette::kGoodGreen;
inline constexpr QRgb kYellow = palette::kEditYellow;
// A signal missing or out of lock.
inline constexpr QRgb kSignalBad = palette::kBadRed;
inline constexpr QRgb kGlyphOff = palette::kIdleOutline;
inline constexpr QRgb kFrame = palette::kTileFace;
inline constexpr qreal kGlyphWidth = 25.67;
inline constexpr qreal kGlyphHeight = 25.67 * 19 / 54;
// The frame sits this far inside the tile's box; text starts this far in
// from the frame.
inline constexpr qreal kFrameInset = 4;
inline constexpr qreal kTextInset = 8;
inline constexpr int kFlashMs = 500;

// "Courier" at size 11, weight 600, with its fallbacks.
[[nodiscard]] QFont monoFont();
// The flash colour at controller value t (0 just changed, 1 at rest).
[[nodiscard]] QColor flashColor(qreal t);

// The connector outline and its pin line in `box`.
void paintHdmiGlyph(QPainter& p, const QRectF& box, const QColor& colour);
// The large label at the top right of `frame`, right edge 4 in from the
// tile's right edge and its top 10 above the frame, filled with the light's
// gradient.
void paintLitLabel(QPainter& p, const QString& text, const QRectF& tileBox, const QRectF& frame,
                   const LightingSettings* lighting);
// The label's outline, for where it lies: a tile leaves the label out of a
// paint that does not reach it.
[[nodiscard]] QPainterPath litLabelPath(const QString& text, const QRectF& tileBox, const QRectF& frame);
// "Disconnected" in red, centred in `frame`.
void paintDisconnected(QPainter& p, const QRectF& frame);

} // namespace tile
} // namespace velto
