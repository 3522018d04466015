#include "app/pages/send_page.h"

#include "app/link/osc_path_segment.h"

#include <QVBoxLayout>

namespace velto {

SendPage::SendPage(int sendNumber, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Send %1").arg(sendNumber), parent)
    , m_sendNumber(sendNumber)
    , m_content(new OscPathSegment(QStringLiteral("send/%1").arg(sendNumber)))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
}

} // namespace velto
