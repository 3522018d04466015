#include "app/pages/setup_page.h"

#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/pages/file_management_section.h"
#include "app/system/firmware_update_section.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto {

SetupPage::SetupPage(QWidget* parent)
    : QWidget(parent)
    , m_configuration(new FileManagementSection)
    , m_firmware(new FirmwareUpdateSection)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    auto* title = new QLabel(QStringLiteral("Configuration"));
    title->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("DINPro"));
    f.setPixelSize(16);
    f.setBold(true);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    column->addWidget(title);
    column->addWidget(m_configuration);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->addWidget(new NeumorphicCard(content), 0, Qt::AlignTop | Qt::AlignLeft);
    // Beneath the configuration, as in the right half of the full page.
    page->addSpacing(24);
    m_firmware->setFixedWidth(360);
    page->addWidget(m_firmware, 0, Qt::AlignTop | Qt::AlignLeft);
    page->addStretch(1);
}

void SetupPage::setActive(bool active)
{
    m_active = active;
}

} // namespace velto
