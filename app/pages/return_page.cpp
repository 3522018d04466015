#include "app/pages/return_page.h"

namespace velto {

ReturnPage::ReturnPage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("Return"), parent)
{
}

} // namespace velto
