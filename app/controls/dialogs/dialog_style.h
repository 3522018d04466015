#pragma once

// Stock push buttons in the program's dialogs are outlined. Each dialog
// takes the rule itself: one sheet on the whole application would send every
// widget of every page through Qt's style-sheet style, which at start-up
// cost more than the pages themselves.
class QWidget;

namespace velto {

// Adds the outlined-button rules to `dialog`'s own sheet.
void styleDialogButtons(QWidget* dialog);
// For a dialog whose sheet has button rules of its own: they stay, and the
// buttons take only the dialogs' text size.
void styleDialogButtonSize(QWidget* dialog);

} // namespace velto
