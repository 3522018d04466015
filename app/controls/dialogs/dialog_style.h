#pragma once

#include "app/controls/common/palette.h"

// The one look of the program's dialogs, the stock ones included. Each
// dialog takes the sheet itself: one sheet on the whole application would
// send every widget of every page through Qt's style-sheet style, which at
// start-up cost more than the pages themselves.
#include <QColor>

class QWidget;

namespace velto {

// Behind every dialog that does not paint a background of its own.
inline constexpr QRgb kDialogBackground = palette::kDialogSurface;

// Sets the dialogs' sheet on `dialog`: the background, white text, the
// fields and lists, the outlined push buttons of the theme and the progress
// bars.
void styleDialog(QWidget* dialog, QColor background = QColor::fromRgba(kDialogBackground));

} // namespace velto
