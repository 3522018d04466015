#pragma once

// The bold on/off chips of the glitch register card: a toggle's "ON"/"OFF"
// box and the bit mask's "Y", "Cb", "Cr" chips share one look.
#include "app/controls/common/palette.h"
#include "app/controls/layout/grid_tokens.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace velto::glitch {

struct ChipColors {
    QRgb face;
    QRgb border;
    QRgb text;
};

inline constexpr ChipColors kChipOff{palette::kInset, palette::kMutedBorder, palette::kBodyText};
inline constexpr qreal kChipRadius = 5;

// The chip text's style: the grid's label style in bold.
TextStyle chipTextStyle(const GridTokens& tokens);
// A chip around the widest of `texts`, padded by `padH` and `padV`.
QSizeF chipSize(const GridTokens& tokens, const QStringList& texts, qreal padH, qreal padV);
void paintChip(QPainter& p, const QRectF& box, const QString& text, const ChipColors& colors,
               const GridTokens& tokens);
// The label line above the chips: the label style with 0.5u to the left
// and below.
qreal labelBlockHeight(const GridTokens& tokens);
void paintLabel(QPainter& p, const QString& label, qreal width, const GridTokens& tokens);

} // namespace velto::glitch
