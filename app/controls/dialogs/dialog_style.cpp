/*
 * Puts together one style sheet string and sets it on the given dialog. The widget rules and the
 * font rule are function-local statics, built on the first call and shared by later ones. The
 * background rule depends on the argument, so it is built anew per call and put in front of them.
 */
#include "app/controls/dialogs/dialog_style.h"

#include "app/controls/common/palette.h"
#include "app/controls/layout/grid_tokens.h"
#include "app/controls/text/bundled_fonts.h"

#include <QWidget>

namespace velto {

void styleDialog(QWidget* dialog, QColor background)
{
    if (!dialog)
        return;
    // One arg() call with six values fills %1 to %6 in a single pass, so the order of the
    // arguments below must match the numbers here; %2 serves both fields and lists.
    static const QString kRules = QStringLiteral(
        "QLabel { color: #FFFFFF; }"
        "QLineEdit { background: #1F1F22; color: #FFFFFF; border: 1px solid %2; border-radius: 4px;"
        " padding: 6px; }"
        "QListWidget { background: #1F1F22; color: #FFFFFF; border: 1px solid %2; border-radius: 4px; }"
        "QListWidget::item { padding: 6px; }"
        "QListWidget::item:hover { background: #3A3A40; }"
        "QPushButton { color: %3; background: transparent; border: 1px solid %1;"
        " border-radius: 6px; font-size: 14px; padding: 6px 14px; }"
        "QPushButton:disabled { color: %4; border-color: %5; }"
        "QProgressBar { background: #1F1F22; border: none; border-radius: 3px; max-height: 6px; }"
        "QProgressBar::chunk { background: %6; border-radius: 3px; }")
        .arg(palette::styleName(palette::kSecondary), palette::styleName(palette::kIdleOutline),
             palette::styleName(palette::kBodyText), palette::styleName(palette::kDisabledText),
             palette::styleName(palette::kDisabledBorder), palette::styleName(palette::kProgress));
    // Under a style sheet a dialog's own font does not reach its children;
    // the sheet's does.
    registerBundledFonts();
    static const QString kFace = QStringLiteral("* { font-family: \"%1\"; }").arg(GridTokens::kFamily);
    // name() gives #RRGGBB, so an alpha in `background` is lost. setStyleSheet() replaces a sheet
    // the dialog already had.
    dialog->setStyleSheet(QStringLiteral("QDialog { background: %1; }").arg(background.name()) + kFace + kRules);
}

} // namespace velto
