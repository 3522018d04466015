/*
 * Builds one send's page, titled by its number, such as "Send 2".
 */
#include "app/send/send_page.h"

namespace velto {

SendPage::SendPage(int sendNumber, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Send %1").arg(sendNumber), parent)
    , m_sendNumber(sendNumber)
{
}

} // namespace velto
