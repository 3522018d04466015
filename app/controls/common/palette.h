#pragma once

// The named colours that stand in more than one place. A colour private to
// one drawing stays beside that drawing.
#include <QRgb>
#include <QString>

namespace velto::palette {

// The amber accent: the knob's arc and captured value, the drag bar's notch,
// the mark, a slider while dragged, the onboarding badges, the log's accents.
inline constexpr QRgb kAccent = 0xFFF0B830;
// The theme's primary yellow: the current menu entry, a lit checkbox.
inline constexpr QRgb kPrimary = 0xFFFFF176;
// The theme's secondary grey: captions, value text, an open chevron.
inline constexpr QRgb kSecondary = 0xFFBDBDBD;

// The theme's surface, behind the pages.
inline constexpr QRgb kSurface = 0xFF2C2C2E;
// A raised card.
inline constexpr QRgb kCard = 0xFF323236;
// A sunken panel or inset inside a card.
inline constexpr QRgb kInset = 0xFF2A2A2C;

// Bright text on dark boxes: alerts, the log's header and tips.
inline constexpr QRgb kBrightText = 0xFFF1F1F3;
// The text typed into a field: the connection field, the network setup's.
inline constexpr QRgb kFieldText = 0xFFF0F0F3;
// Label text: grid labels, the log's rows.
inline constexpr QRgb kLabelText = 0xFFD2D2D4;

// The muted rose of errors and of actions that undo: the error alert's
// border, the restore button.
inline constexpr QRgb kErrorRose = 0xFFB56A77;

// A colour as a style sheet writes it: "#RRGGBB" (the alpha is not kept).
inline QString styleName(QRgb color)
{
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace velto::palette
