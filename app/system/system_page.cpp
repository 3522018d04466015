/*
 * Gives the placeholder base its text and adds nothing else.
 */
#include "app/system/system_page.h"

namespace velto {

SystemPage::SystemPage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("System"), parent)
{
}

} // namespace velto
