#include "app/pages/system_page.h"

namespace velto {

SystemPage::SystemPage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("System"), parent)
{
}

} // namespace velto
