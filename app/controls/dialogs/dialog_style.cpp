#include "app/controls/dialogs/dialog_style.h"

#include <QWidget>

namespace velto {

void styleDialogButtons(QWidget* dialog)
{
    if (!dialog)
        return;
    static const QString kRules = QStringLiteral(
        "QPushButton { color: #E0E0E0; background: transparent; border: 1px solid #BDBDBD;"
        " border-radius: 6px; font-size: 14px; padding: 6px 14px; }"
        "QPushButton:disabled { color: #808080; border-color: #606060; }");
    dialog->setStyleSheet(dialog->styleSheet() + kRules);
}

void styleDialogButtonSize(QWidget* dialog)
{
    if (!dialog)
        return;
    // First, so that the dialog's own button rules win where they say more.
    dialog->setStyleSheet(QStringLiteral("QPushButton { font-size: 14px; }") + dialog->styleSheet());
}

} // namespace velto
