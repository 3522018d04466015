/*
 * Hands the base page its text and stores the active flag, with no further effect.
 */
#include "app/system/setup_page.h"

namespace velto {

SetupPage::SetupPage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("Setup"), parent)
{
}

void SetupPage::setActive(bool active)
{
    m_active = active;
}

} // namespace velto
