#include "app/pages/system_page.h"

#include "app/controls/common/palette.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_row.h"
#include "app/pages/page_scroll.h"
#include "app/system/sync/sync_settings_section.h"
#include "app/system/overview/system_overview.h"
#include "app/system/format/video_format_selection.h"

#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace velto {
namespace {

const QColor kSurface = QColor::fromRgba(palette::kSurface);

// An empty place for a card another part of the page supplies.
QFrame* slotFrame(const QString& name)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    frame->setSizePolicy(policy);
    return frame;
}

} // namespace

SystemPage::SystemPage(QWidget* parent)
    : GridProvider(parent)
    , m_scroll(new QScrollArea)
    , m_overviewSlot(slotFrame(QStringLiteral("systemOverviewSlot")))
    , m_syncSlot(slotFrame(QStringLiteral("syncSettingsSlot")))
    , m_videoFormat(new VideoFormatSelectionSection)
{
    setObjectName(QStringLiteral("SystemPage"));
    m_overviewSlot->layout()->addWidget(new SystemOverview);
    m_syncSlot->layout()->addWidget(new SyncSettingsSection);
    auto* overviewRow = new GridRow({{m_overviewSlot, 12}}, true);
    m_lowerRow = new GridRow({{m_videoFormat, 7}, {m_syncSlot, 5}}, true);
    auto* column = new CardColumn({overviewRow, m_lowerRow});

    setChild(m_scroll);
    fillPageScroll(m_scroll, column, QStringLiteral("systemPageContent"));
    // The cards were made before they had this provider above them: let
    // everything measure itself again against the page's tokens.
    notifyDependants(m_scroll);
}

void SystemPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kSurface);
}

} // namespace velto
