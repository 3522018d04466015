/*
 * Puts the overview in a full-width row, and the video format and sync settings side by side below
 * it. The overview and sync sections sit in named frames without margins, which the rows then hold
 * in their place. The content is handed to setContent() last, when the slots are already filled.
 */
#include "app/pages/system_page.h"

#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_row.h"
#include "app/system/sync/sync_settings_section.h"
#include "app/system/overview/system_overview.h"
#include "app/system/format/video_format_selection_section.h"

#include <QFrame>
#include <QVBoxLayout>

#include <cmath>

namespace velto {
namespace {

// An empty place for a card another part of the page supplies.
QFrame* slotFrame(const QString& name)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Marks the slot's height as depending on its width, as a card's may.
    policy.setHeightForWidth(true);
    frame->setSizePolicy(policy);
    return frame;
}

} // namespace

SystemPage::SystemPage(QWidget* parent)
    : ScrolledPage(parent)
    , m_overviewSlot(slotFrame(QStringLiteral("systemOverviewSlot")))
    , m_syncSlot(slotFrame(QStringLiteral("syncSettingsSlot")))
    , m_videoFormat(new VideoFormatSelectionSection)
{
    setObjectName(QStringLiteral("SystemPage"));
    m_overviewSlot->layout()->addWidget(new SystemOverview);
    m_syncSlot->layout()->addWidget(new SyncSettingsSection);
    auto* overviewRow = new GridRow({{m_overviewSlot, 12}}, true);
    // The spans share the same 12 columns as the row above: 7 + 5.
    m_lowerRow = new GridRow({{m_videoFormat, 7}, {m_syncSlot, 5}}, true);
    auto* column = new CardColumn({overviewRow, m_lowerRow});

    setContent(column, QStringLiteral("systemPageContent"));
}

} // namespace velto
