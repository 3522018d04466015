/*
 * Lays out the Setup page as three rows of cards in a scroll area and keeps their spacing in step
 * with the grid unit. The constructor builds the nested layouts, places the area, inserts the
 * content and then applies the tokens, after which each tokensChanged signal applies them again.
 * Apart from layout, the page only passes its active state on to the diagnostics section.
 */
#include "app/pages/setup_page.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/common/palette.h"
#include "app/controls/layout/grid_row.h"
#include "app/system/setup/file_management_section.h"
#include "app/system/setup/about_section.h"
#include "app/system/setup/device_diagnostics_section.h"
#include "app/system/firmware/firmware_update_section.h"
#include "app/system/setup/front_panel_section.h"
#include "app/system/setup/network_setup_section.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace velto {
namespace {

const QColor kSetupSurface = QColor::fromRgba(palette::kSurface);

} // namespace

SetupPage::SetupPage(QWidget* parent)
    : GridProvider(parent)
    , m_scroll(new QScrollArea)
    , m_content(new QWidget)
    , m_right(new QWidget)
    , m_configuration(new FileManagementSection)
    , m_firmware(new FirmwareUpdateSection)
    , m_about(new AboutSection)
    , m_network(new NetworkSetupSection)
    , m_frontPanel(new FrontPanelSection)
    , m_diagnostics(new DeviceDiagnosticsSection(false))
{
    setObjectName(QStringLiteral("SetupPage"));
    // The right half: the configuration card, and below it the front panel
    // and firmware cards side by side, filling what height is left.
    auto* right = new QVBoxLayout(m_right);
    right->setContentsMargins(0, 0, 0, 0);
    // Stretch 0 keeps this card at its own height, while the row below has stretch 1 and takes the
    // rest of the column.
    right->addWidget(new LabeledCard(QStringLiteral("Configuration"), m_configuration), 0, Qt::AlignTop);
    auto* lower = new GridRow({{m_frontPanel, 6}, {m_firmware, 6}}, true);
    lower->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    right->addWidget(lower, 1);

    auto* column = new QVBoxLayout(m_content);
    column->addWidget(new GridRow({{m_about, 12}}, true));
    column->addWidget(new GridRow({{m_network, 6}, {m_right, 6}}, true));
    column->addWidget(new GridRow({{m_diagnostics, 12}}, true));
    // Takes up spare height, so that the rows are not spread over a tall window.
    column->addStretch(1);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    QPalette palette = m_scroll->palette();
    palette.setColor(QPalette::Window, kSetupSurface);
    palette.setColor(QPalette::Base, kSetupSurface);
    m_scroll->setPalette(palette);
    // Showing the content polishes it: it goes in once the area is in place.
    setChild(m_scroll);
    m_scroll->setWidget(m_content);
    // The signal only reports later changes, so the first margins and spacing are set by hand.
    // Both layouts must exist by now, as applyTokens() uses them unchecked.
    applyTokens();
    connect(this, &GridProvider::tokensChanged, this, &SetupPage::applyTokens);
    // The cards were made before this provider stood above them.
    notifyDependants(m_scroll);
}

void SetupPage::setActive(bool active)
{
    m_active = active;
    m_diagnostics->setActive(active);
}

// Turns the fractional grid sizes into whole pixels for the box layouts: a unit of 10.3 gives a
// gap of 20.6, rounded to 21.
void SetupPage::applyTokens()
{
    const GridTokens t = tokens();
    const int gap = int(std::lround(2 * t.u()));
    const QMarginsF pad = t.pagePadding();
    m_content->layout()->setContentsMargins(int(std::lround(pad.left())), int(std::lround(pad.top())),
                                            int(std::lround(pad.right())), int(std::lround(pad.bottom())));
    m_content->layout()->setSpacing(gap);
    // The right half uses the same gap as the outer column, so its cards are spaced like the rows.
    m_right->layout()->setSpacing(gap);
}

// Fills the page itself in the colour the scroll area uses, so no other background shows around
// it.
void SetupPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kSetupSurface);
}

} // namespace velto
