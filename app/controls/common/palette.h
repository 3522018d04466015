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

// Text in its shades, brightest first. A value: value labels, the grid's
// value style, the text field.
inline constexpr QRgb kValueText = 0xFFF2F2F2;
// Pale ink: an idle slider handle, a hover tip's text.
inline constexpr QRgb kPaleText = 0xFFE8E8E8;
// Body text: dialog buttons, chips, the legal lines, the licences.
inline constexpr QRgb kBodyText = 0xFFE0E0E0;
// Notes and field labels: the grid's note style, the about lines.
inline constexpr QRgb kNoteText = 0xFFC8C8CE;
// Dim text and idle icons: ranges, placeholders, a card button's icon.
inline constexpr QRgb kDimText = 0xFF9E9E9E;
// The quiet text of something off: an effect toggle, the shape's labels.
inline constexpr QRgb kQuietText = 0xFF9A9AA0;
// Disabled text: the window's palette, dialog buttons.
inline constexpr QRgb kDisabledText = 0xFF808080;

// Greys of outlines. A quiet border: a hovered value editor, chips, an
// underline; also disabled dropdown text.
inline constexpr QRgb kMutedBorder = 0xFF757575;
// An idle outline, and what is off or unlit: toggles, field borders, the
// knob's leading zeros, an unlit glyph.
inline constexpr QRgb kIdleOutline = 0xFF616161;
// A disabled outline or caption.
inline constexpr QRgb kDisabledBorder = 0xFF606060;
// The ink of an idle tool and of a plain button's base.
inline constexpr QRgb kIdleInk = 0xFF8A8A92;

// Faces, lightest first. A hovered button face, a tile's lit surface.
inline constexpr QRgb kButtonHover = 0xFF454548;
// A button or menu face.
inline constexpr QRgb kButtonFace = 0xFF3A3A3C;
// The dialogs' background.
inline constexpr QRgb kDialogSurface = 0xFF2A2A2E;
// A track or cell face: the progress bar's track, a mixer cell.
inline constexpr QRgb kTrack = 0xFF29292D;
// A tile's face and frame, and the network fields' box.
inline constexpr QRgb kTileFace = 0xFF262628;
// A shaded row or zone: the mixer's rows, the grade zones, the colour editor.
inline constexpr QRgb kRowShade = 0xFF252527;
// An idle tool's fill on the canvas.
inline constexpr QRgb kToolFill = 0xFF212124;
// A deep well: the diagnostics inset, the shape's tabs.
inline constexpr QRgb kWell = 0xFF202023;

// States. Good: a signal, a log answer, a field's text, the green channel.
inline constexpr QRgb kGoodGreen = 0xFF4CAF50;
// Bad: a lost signal, the red channel.
inline constexpr QRgb kBadRed = 0xFFF44336;
// An error: a failed log answer, colours out of range.
inline constexpr QRgb kErrorRed = 0xFFE53935;
// Editing: a value editor's border, a tile's yellow.
inline constexpr QRgb kEditYellow = 0xFFFFEB3B;
// A progress bar's fill.
inline constexpr QRgb kProgress = 0xFFFFC400;
// The sends' tint: the overview, the mixer's wash.
inline constexpr QRgb kSendsTint = 0xFFF8BA00;
// Soft gold: the chain of linked knobs, the wheel's outline.
inline constexpr QRgb kSoftGold = 0xFFFFD54F;
// A warm red: a lit glitch toggle, the first matrix entry.
inline constexpr QRgb kWarmRed = 0xFFFF6B6B;
// The copper bars' violet.
inline constexpr QRgb kCopper = 0xFF7A5CFF;
// The lit rim of a knob's body, the wheel arc's too.
inline constexpr QRgb kRimLight = 0xFF6A6A6E;

// A colour as a style sheet writes it: "#RRGGBB" (the alpha is not kept).
inline QString styleName(QRgb color)
{
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace velto::palette
